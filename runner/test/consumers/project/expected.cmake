# What CTest must show of the consumer's tests (run_consumer.cmake): each test of
# consumer_tests.cpp, by the name CTest gives it, and nothing else.
set(EXPECTED_PASSING
  [=[consumer.adds_up]=]
  [=[consumer.sums::negative]=]
  [=[consumer.sums::small]=]
  [=[consumer.name with "quotes", spaces \ and a backslash]=])
set(EXPECTED_DISABLED [=[consumer.waits_for_the_network]=])
