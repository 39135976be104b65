// Text as the HTML run report writes it: escaped for the page's markup or for the JSON its
// script reads, and durations as people read them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace runner {

// `bytes` as element text or a double-quoted attribute value: ill-formed UTF-8, control
// characters other than tab, line feed and carriage return, and U+FFFE/U+FFFF become U+FFFD
// (neither HTML nor XML can carry them), and "&", "<", ">" and the quotation mark become
// references. The result reads the same as HTML and as XML.
std::string html_escape(std::string_view bytes);

// `bytes` as a JSON string literal, quotes included, that is safe inside a <script> element:
// "<", ">" and "&" are written as \u escapes, so the text can neither end the element nor
// read as markup to an XML reader, and so are U+2028/U+2029 and the noncharacters XML refuses.
// Ill-formed UTF-8 becomes U+FFFD.
std::string script_json_string(std::string_view bytes);

// A duration with three significant digits in the largest unit that keeps it at least 1:
// "750 ns", "12.3 µs", "1.50 ms", "2.25 s"; from a minute on, minutes and seconds ("3 min 5 s").
std::string human_duration(std::chrono::nanoseconds duration);

}  // namespace runner
