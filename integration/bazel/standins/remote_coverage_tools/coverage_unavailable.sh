#!/bin/sh
# Coverage under Bazel needs the real coverage tools, which this offline workspace lacks.
echo "coverage is not available in this offline workspace: use the CMake build instead" >&2
exit 1
