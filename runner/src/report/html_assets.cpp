#include "report/html_assets.h"

namespace runner {

// Colours name outcomes the same way across the counts, the bars and the failures.
const char* const HTML_STYLE = R"CSS(
:root{--bg:#fff;--fg:#1d2330;--muted:#5f6b7a;--line:#d9dee5;--panel:#f5f7fa;--ok:#2e9d5b;
--failed:#d13b3b;--crashed:#8e1b7a;--timeout:#d96f00;--ignored:#9aa3ae;--bench:#3b6fd1;
--running:#c9a000;--link:#2f62c9}
@media (prefers-color-scheme:dark){:root{--bg:#15181d;--fg:#e4e8ee;--muted:#9aa5b1;
--line:#343b45;--panel:#1e232a;--link:#7aa5ff}}
*{box-sizing:border-box}
body{margin:0;padding:20px 32px 40px;font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,
sans-serif;background:var(--bg);color:var(--fg)}
h1{font-size:22px;margin:0 0 4px}
h2{font-size:17px;margin:28px 0 10px;padding-bottom:4px;border-bottom:1px solid var(--line)}
h3{font-size:14px;margin:0 0 6px;font-weight:600;word-break:break-all}
code,pre,.mono{font:12.5px/1.4 ui-monospace,SFMono-Regular,Menlo,Consolas,monospace}
a{color:var(--link)}
.meta,.hint,.none{color:var(--muted)}
.verdict{display:inline-block;padding:1px 10px;border-radius:4px;color:#fff;font-size:15px;
vertical-align:2px}
.verdict.ok{background:var(--ok)}.verdict.failed{background:var(--failed)}
.verdict.unfinished{background:var(--running)}
.note{padding:8px 12px;border-left:4px solid var(--running);background:var(--panel)}
.counts{display:flex;flex-wrap:wrap;gap:10px;list-style:none;padding:0;margin:14px 0}
.counts li{min-width:110px;padding:6px 14px;background:var(--panel);border-left:4px solid
var(--line);border-radius:4px}
.counts b{display:block;font-size:22px}
.counts .passed{border-color:var(--ok)}.counts .failed{border-color:var(--failed)}
.counts .ignored{border-color:var(--ignored)}.counts .measured{border-color:var(--bench)}
.counts .running,.counts .not-run{border-color:var(--running)}
.failure{border:1px solid var(--line);border-left:4px solid var(--failed);border-radius:4px;
padding:10px 14px;margin:10px 0;background:var(--panel)}
.failure.crashed{border-left-color:var(--crashed)}.failure.timeout{border-left-color:var(--timeout)}
.failure:target{outline:2px solid var(--link)}
.message{white-space:pre-wrap;margin:4px 0 8px;font-weight:600}
pre.output{margin:0;padding:8px 10px;max-height:420px;overflow:auto;background:var(--bg);
border:1px solid var(--line);border-radius:3px;white-space:pre-wrap;word-break:break-all}
.tag{display:inline-block;padding:0 6px;border-radius:3px;color:#fff;font-size:12px;
margin-right:6px;font-weight:600}
.tag.ok,.legend .ok,.bar.ok{background:var(--ok)}
.tag.failed,.legend .failed,.bar.failed{background:var(--failed)}
.tag.crashed,.legend .crashed,.bar.crashed{background:var(--crashed)}
.tag.timeout,.legend .timeout,.bar.timeout{background:var(--timeout)}
.tag.ignored,.legend .ignored,.bar.ignored{background:var(--ignored)}
.tag.bench,.legend .bench,.bar.bench{background:var(--bench)}
.tag.running,.legend .running,.bar.running{background:var(--running)}
table{border-collapse:collapse}
th,td{text-align:left;padding:3px 14px 3px 0;border-bottom:1px solid var(--line);
vertical-align:top}
th{cursor:default;white-space:nowrap}
#all-tests th{cursor:pointer}
td.num,th.num{text-align:right}
td code{word-break:break-all}
.legend span{margin-right:14px;color:var(--muted);white-space:nowrap}
.legend i{display:inline-block;width:12px;height:12px;border-radius:2px;margin-right:4px;
vertical-align:-1px}
.tools{margin:8px 0;display:flex;gap:6px;align-items:center;flex-wrap:wrap}
.tools input{width:240px;padding:3px 6px}
#timeline-view{overflow-x:auto;border:1px solid var(--line);border-radius:4px;
background:var(--panel)}
.chart{position:relative;min-width:100%}
.axis{position:relative;height:22px;margin-left:84px;border-bottom:1px solid var(--line);
overflow:hidden}
.axis span{position:absolute;top:3px;font-size:11px;color:var(--muted);white-space:nowrap}
.axis span::before{content:"";position:absolute;left:0;top:-3px;height:4px;border-left:1px
solid var(--muted)}
.lane{display:flex;height:24px;border-bottom:1px solid var(--line)}
.lane:last-child{border-bottom:0}
.lane-name{position:sticky;left:0;z-index:3;width:84px;flex:none;padding:3px 8px;font-size:12px;
color:var(--muted);background:var(--panel);border-right:1px solid var(--line)}
.track{position:relative;flex:1}
.bar{position:absolute;top:3px;height:18px;min-width:1px;border-radius:2px;overflow:hidden;
white-space:nowrap;text-overflow:clip;font-size:11px;line-height:18px;text-indent:3px;color:#fff}
.bar.link{cursor:pointer}
.bar:hover{filter:brightness(1.25);z-index:2}
.bar.dim{opacity:.15}
details summary{cursor:pointer;font-weight:600}
nav a{margin-right:14px}
)CSS";

// Plain ES5 (no modules, no build step). The CDATA lines make the element's text read as text
// to an XML reader; to a browser they are comments.
const char* const HTML_SCRIPT = R"JS(//<![CDATA[
(function () {
  "use strict";
  var body = document.body;
  window.addEventListener("error", function (event) {
    body.setAttribute("data-error", String(event.message));
  });
  var WORDS = {ok: "ok", failed: "failed", crashed: "crashed", timeout: "time limit exceeded",
               ignored: "ignored", bench: "measured", running: "running"};
  var NAME = 0, LANE = 1, START = 2, END = 3, STATE = 4, TOOK = 5, FAILURE = 6;

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function digits(value) {
    return value.toFixed(value < 9.995 ? 2 : value < 99.95 ? 1 : 0);
  }
  // Microseconds as the page writes durations elsewhere.
  function human(us) {
    if (us >= 60e6) {
      var seconds = Math.round(us / 1e6);
      return Math.floor(seconds / 60) + " min " + (seconds % 60) + " s";
    }
    if (us < 1) return Math.round(us * 1000) + " ns";
    var units = ["\u00b5s", "ms", "s"], value = us;
    for (var i = 0; i < 2 && value >= 999.5; ++i) value /= 1000;
    return digits(value) + " " + units[i];
  }

  var data = JSON.parse(document.getElementById("timeline-data").textContent);
  var tests = data.tests;
  var span = Math.max(data.span, 1);
  var view = document.getElementById("timeline-view");
  while (view.firstChild) view.removeChild(view.firstChild);

  var chart = element("div", "chart");
  var axis = element("div", "axis");
  chart.appendChild(axis);
  var tracks = [];
  for (var lane = 0; lane < data.lanes; ++lane) {
    var row = element("div", "lane");
    row.appendChild(element("div", "lane-name", "thread " + (lane + 1)));
    var track = element("div", "track");
    row.appendChild(track);
    chart.appendChild(row);
    tracks.push(track);
  }
  function percent(us) {
    return (100 * us / span) + "%";
  }
  function goToFailure(index) {
    return function () { location.hash = "failure-" + index; };
  }
  var bars = [];
  for (var t = 0; t < tests.length; ++t) {
    var test = tests[t];
    var bar = element("div", "bar " + test[STATE], test[NAME]);
    bar.style.left = percent(test[START]);
    bar.style.width = percent(test[END] - test[START]);
    bar.title = test[NAME] + "\n" + WORDS[test[STATE]] + ", " + human(test[TOOK]) +
                ", from " + human(test[START]) + " into the run, thread " + (test[LANE] + 1);
    if (test.length > FAILURE) {
      bar.className += " link";
      bar.addEventListener("click", goToFailure(test[FAILURE]));
    }
    tracks[test[LANE]].appendChild(bar);
    bars.push(bar);
  }
  view.appendChild(chart);

  // Ticks about every 100 pixels, at 1, 2 or 5 times a power of ten.
  function drawAxis() {
    while (axis.firstChild) axis.removeChild(axis.firstChild);
    var width = Math.max(axis.clientWidth, 1);
    var rough = span * 100 / width, step = 1;
    while (step * 10 <= rough) step *= 10;
    if (step * 5 <= rough) step *= 5; else if (step * 2 <= rough) step *= 2;
    // A label needs about 50 pixels: none starts closer than that to the end.
    for (var at = 0; at === 0 || (span - at) * width / span > 50; at += step) {
      var tick = element("span", "", human(at));
      tick.style.left = percent(at);
      axis.appendChild(tick);
    }
  }
  var zoom = 1;
  function setZoom(next) {
    zoom = Math.min(Math.max(next, 1), 4096);
    chart.style.width = (zoom * 100) + "%";
    drawAxis();
  }
  var tools = element("div", "tools");
  function button(text, action) {
    var node = element("button", "", text);
    node.type = "button";
    node.addEventListener("click", action);
    tools.appendChild(node);
  }
  button("Zoom in", function () { setZoom(zoom * 2); });
  button("Zoom out", function () { setZoom(zoom / 2); });
  button("Fit", function () { setZoom(1); });
  var filter = element("input");
  filter.type = "search";
  filter.placeholder = "Highlight tests whose name contains\u2026";
  tools.appendChild(filter);
  view.parentNode.insertBefore(tools, view);
  window.addEventListener("resize", drawAxis);
  setZoom(1);

  // Every test in a table that sorts by a click on a column's heading.
  var holder = document.getElementById("all-tests-table");
  var columns = [["Test", function (x) { return x[NAME]; }],
                 ["Outcome", function (x) { return WORDS[x[STATE]]; }],
                 ["Thread", function (x) { return x[LANE] + 1; }],
                 ["Start", function (x) { return x[START]; }],
                 ["Duration", function (x) { return x[TOOK]; }]];
  var table = element("table"), head = element("tr"), rows = element("tbody");
  var order = tests.slice();
  function fillRows() {
    while (rows.firstChild) rows.removeChild(rows.firstChild);
    var needle = filter.value.toLowerCase();
    for (var r = 0; r < order.length; ++r) {
      var x = order[r];
      if (needle && x[NAME].toLowerCase().indexOf(needle) < 0) continue;
      var tr = element("tr", x[STATE]);
      var name = element("td");
      name.appendChild(element("code", "", x[NAME]));
      tr.appendChild(name);
      var outcome = element("td");
      outcome.appendChild(element("span", "tag " + x[STATE], WORDS[x[STATE]]));
      tr.appendChild(outcome);
      tr.appendChild(element("td", "num", String(x[LANE] + 1)));
      tr.appendChild(element("td", "num", human(x[START])));
      tr.appendChild(element("td", "num", human(x[TOOK])));
      rows.appendChild(tr);
    }
  }
  function sortBy(column) {
    var key = columns[column][1], descending = column === 4;
    return function () {
      order.sort(function (a, b) {
        var p = key(a), q = key(b);
        return p === q ? a[START] - b[START] : (p < q) !== descending ? -1 : 1;
      });
      fillRows();
    };
  }
  for (var c = 0; c < columns.length; ++c) {
    var th = element("th", c >= 2 ? "num" : "", columns[c][0]);
    th.addEventListener("click", sortBy(c));
    head.appendChild(th);
  }
  var thead = element("thead");
  thead.appendChild(head);
  table.appendChild(thead);
  table.appendChild(rows);
  holder.appendChild(table);
  fillRows();

  filter.addEventListener("input", function () {
    var needle = filter.value.toLowerCase();
    for (var b = 0; b < bars.length; ++b) {
      var match = !needle || tests[b][NAME].toLowerCase().indexOf(needle) >= 0;
      bars[b].className = bars[b].className.replace(/ dim$/, "") + (match ? "" : " dim");
    }
    fillRows();
  });
  body.setAttribute("data-rendered", String(bars.length));
})();
//]]>)JS";

}  // namespace runner
