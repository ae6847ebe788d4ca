#include "app/report_html_assets.h"

// The triangle before a problem row's first cell is generated content, so it is not part of
// textContent, from which the script takes its sort keys. The rules from .ax to .binbad colour the
// SVG that report_html_chart.cc writes. There .binbad is filled from url(#hatch), so the page
// needs an SVG pattern with the id hatch. A plain .bad also matches an element with the classes
// badge and bad, but fill and stroke have no effect on HTML text. In print the paging bar is
// hidden, since its buttons mean nothing on paper.
const char kReportPageStyle[] = R"CSS(
body{font:14px/1.45 system-ui,"Segoe UI","Noto Sans CJK JP","IPAGothic",sans-serif;margin:1.2em 2em;color:#111;background:#fff}
h1{font-size:1.5em;margin:.2em 0}
h2{font-size:1.2em;margin:1.6em 0 .5em;border-bottom:1px solid #bbb}
table{border-collapse:collapse;margin:.3em 0}
th,td{padding:2px 7px;border-bottom:1px solid #e2e2e2;text-align:left;vertical-align:top}
th{background:#f2f2f2;font-weight:600}
.facts th{background:none;font-weight:normal;color:#444}
.num td,.num th,table.files td,table.files th{text-align:right;font-variant-numeric:tabular-nums}
.num td:nth-child(-n+3),.num th:nth-child(-n+3),table.files td:nth-child(2),table.files th:nth-child(2),table.files td:last-child,table.files th:last-child{text-align:left}
table.files td{white-space:nowrap}
table.files th{cursor:pointer;user-select:none;position:sticky;top:0}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
tr.p td{background:#fff1e0}
tr.p td:first-child::before{content:"\25B2\00A0";color:#b34700}
tr.hit td{outline:2px solid #000}
.badge{display:inline-block;padding:0 .5em;border:2px solid #000;border-radius:3px;font-size:.8em;vertical-align:middle}
.badge.bad{background:#ffe0cc;border-style:dashed}
.badge.ok{background:#e4f0ff}
.errors li{color:#8a1c00}
.problems li{margin:.1em 0}
code{font-size:.95em}
.charts{display:flex;flex-wrap:wrap;gap:10px 18px}
figure.chart{margin:0;width:480px;max-width:100%}
figcaption{font-weight:600;font-size:.9em}
svg{width:100%;height:auto;display:block}
svg text{font-size:10px;fill:#222;text-anchor:middle}
.ax{stroke:#555;fill:none}
.med{stroke:#000;stroke-width:1.5}
.lim{stroke:#000;stroke-width:1.2;stroke-dasharray:5 3}
.band{fill:#000;fill-opacity:.08}
circle{fill:#2f5d9b;fill-opacity:.75}
.bad{fill:#f07800;stroke:#000;stroke-width:.7}
.bin{fill:#9cb6d8}
.binbad{fill:url(#hatch)}
.note,.legend{color:#444;font-size:.88em;margin:.2em 0}
.bar{margin:.3em 0;display:flex;gap:.8em;align-items:center}
details>summary{cursor:pointer;font-weight:600;margin:.4em 0}
@media print{.bar{display:none}a{color:inherit;text-decoration:none}body{margin:0}}
)CSS";

// Each table keeps its rows in t.rows in page order, and the filtered, sorted list in t.shown.
// After a change of filter or sort call update(), which rebuilds t.shown and then renders; after a
// change of page render() is enough, and it clamps the number. With 450 rows, page index 2 shows
// files 401 to 450. Rows off the current page are detached from the document, so reveal() searches
// t.rows, not the document. Sort keys are cached per column by sbIndex, which also breaks ties.
// Clicks on links are handled besides hashchange, because following the same link twice does not
// change the hash.
const char kReportPageScript[] = R"JS(
(function () {
  "use strict";
  var PAGE = 200;
  var tables = [];
  // A cell as a number: the largest of its values ("4 0", "-80.125 -1.5");
  // null for an empty cell. Byte counts carry narrow spaces.
  function number(text) {
    var best = null;
    text.replace(/\u2212/g, "-").replace(/\u202f/g, "").split(" ").forEach(function (part) {
      var v = part === "-\u221e" ? -Infinity : parseFloat(part);
      if (!isNaN(v) && (best === null || v > best)) best = v;
    });
    return best;
  }
  function button(text) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    return b;
  }
  function setUp(table) {
    var body = table.tBodies[0];
    var heads = table.tHead.rows[0].cells;
    var t = {table: table, body: body, heads: heads, rows: [], shown: [], page: 0,
             column: -1, order: 1, only: false, keys: []};
    t.rows = Array.prototype.slice.call(body.rows);
    t.rows.forEach(function (row, i) { row.sbIndex = i; });
    var bar = document.createElement("div");
    bar.className = "bar";
    var label = document.createElement("label");
    var only = document.createElement("input");
    only.type = "checkbox";
    only.className = "only";
    label.appendChild(only);
    label.appendChild(document.createTextNode(" problems only"));
    t.previous = button("\u2039 previous");
    t.next = button("next \u203a");
    t.info = document.createElement("span");
    t.info.className = "info";
    bar.appendChild(label);
    bar.appendChild(t.previous);
    bar.appendChild(t.info);
    bar.appendChild(t.next);
    table.parentNode.insertBefore(bar, table);
    only.addEventListener("change", function () {
      t.only = only.checked;
      t.page = 0;
      update(t);
    });
    t.onlyBox = only;
    t.previous.addEventListener("click", function () { t.page -= 1; render(t); });
    t.next.addEventListener("click", function () { t.page += 1; render(t); });
    Array.prototype.forEach.call(heads, function (head, column) {
      head.tabIndex = 0;
      head.title = "sort by this column";
      var sort = function () {
        t.order = t.column === column ? -t.order : 1;
        t.column = column;
        update(t);
      };
      head.addEventListener("click", sort);
      head.addEventListener("keydown", function (e) {
        if (e.key === "Enter" || e.key === " ") { e.preventDefault(); sort(); }
      });
    });
    update(t);
    return t;
  }
  function keysOf(t, column) {
    if (!t.keys[column]) {
      var numeric = t.heads[column].getAttribute("data-k") === "n";
      t.keys[column] = t.rows.map(function (row) {
        var text = row.cells[column] ? row.cells[column].textContent : "";
        return numeric ? number(text) : (text === "" ? null : text);
      });
    }
    return t.keys[column];
  }
  function update(t) {
    var list = t.only ? t.rows.filter(function (row) { return row.classList.contains("p"); })
                      : t.rows.slice();
    if (t.column >= 0) {
      var keys = keysOf(t, t.column);
      var order = t.order;
      list.sort(function (a, b) {
        var x = keys[a.sbIndex], y = keys[b.sbIndex];
        if (x === y) return a.sbIndex - b.sbIndex;
        if (x === null) return 1;  // empty cells last, either way
        if (y === null) return -1;
        return (x < y ? -1 : 1) * order;
      });
    }
    Array.prototype.forEach.call(t.heads, function (head, column) {
      if (column === t.column) {
        head.setAttribute("aria-sort", t.order > 0 ? "ascending" : "descending");
      } else {
        head.removeAttribute("aria-sort");
      }
    });
    t.shown = list;
    render(t);
  }
  function render(t) {
    var pages = Math.max(1, Math.ceil(t.shown.length / PAGE));
    t.page = Math.max(0, Math.min(t.page, pages - 1));
    var first = t.page * PAGE;
    var last = Math.min(t.shown.length, first + PAGE);
    var part = document.createDocumentFragment();
    for (var i = first; i < last; ++i) part.appendChild(t.shown[i]);
    t.body.textContent = "";
    t.body.appendChild(part);
    t.info.textContent = t.shown.length === 0 ? "no files" :
        "files " + (first + 1) + "\u2013" + last + " of " + t.shown.length +
        (pages > 1 ? " (page " + (t.page + 1) + " of " + pages + ")" : "");
    t.previous.disabled = t.page === 0;
    t.next.disabled = t.page >= pages - 1;
  }
  // The row a link names, on its page, in view.
  function reveal(id) {
    for (var n = 0; n < tables.length; ++n) {
      var t = tables[n];
      var row = null;
      for (var i = 0; i < t.rows.length && !row; ++i) if (t.rows[i].id === id) row = t.rows[i];
      if (!row) continue;
      if (t.shown.indexOf(row) < 0) {
        t.only = false;
        t.onlyBox.checked = false;
        update(t);
      }
      t.page = Math.floor(t.shown.indexOf(row) / PAGE);
      render(t);
      for (var up = t.table; up; up = up.parentElement) if (up.tagName === "DETAILS") up.open = true;
      var old = document.querySelector("tr.hit");
      if (old) old.classList.remove("hit");
      row.classList.add("hit");
      row.scrollIntoView({block: "center"});
      return;
    }
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.files"), function (table) {
    tables.push(setUp(table));
  });
  window.addEventListener("hashchange", function () { reveal(location.hash.slice(1)); });
  document.addEventListener("click", function (e) {
    var link = e.target.closest ? e.target.closest("a[href^='#f']") : null;
    if (link) reveal(link.getAttribute("href").slice(1));
  });
  window.addEventListener("beforeprint", function () {
    Array.prototype.forEach.call(document.querySelectorAll("details"), function (d) {
      d.open = true;
    });
  });
  if (location.hash.length > 1) reveal(location.hash.slice(1));
})();
)JS";
