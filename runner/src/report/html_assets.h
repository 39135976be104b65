// The fixed parts of the HTML run report's page: its style sheet and the script that draws the
// timeline from the page's data.
#pragma once

namespace runner {

// The page's CSS, for its <style> element.
extern const char* const HTML_STYLE;

// The page's script, for its last <script> element. It reads the JSON of the element with the
// id "timeline-data", draws the timeline and the table of all tests, then sets the body's
// data-rendered attribute to the number of timeline bars drawn; an error sets data-error.
extern const char* const HTML_SCRIPT;

}  // namespace runner
