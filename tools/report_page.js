// qxres report: the problems table and the grid, drawn from the two JSON
// elements of the page. Every text from the files is set with textContent or
// as a text node, never parsed as markup.
(function () {
  "use strict";
  var ROW = 58;            // a grid row's height in pixels (--row in the style sheet)
  var OVERSCAN = 12;       // rows drawn above and below the visible ones
  var FOLD = 240;          // units of a value a cell draws; the detail shows all
  var PAGE = 200;          // problems per page
  var SEVERITY = { note: 1, warning: 2, error: 3 };
  var CODES = { 16000: "QXRES_KEY_NOT_FOUND", 16003: "QXRES_BUFFER_TOO_SMALL" };

  function $(id) { return document.getElementById(id); }
  function element(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function thousands(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }

  var check = JSON.parse($("qxres-check").textContent);
  var grid = JSON.parse($("qxres-grid").textContent);
  var files = grid.files, keys = grid.keys, values = grid.values, lines = grid.lines;
  var nFiles = files.length, nKeys = keys.length;
  var problems = check.problems;

  // Each cell's worst severity and its problems, from the check's report.
  var cellSeverity = new Uint8Array(nFiles * nKeys);
  var cellProblems = new Map();
  problems.forEach(function (p, i) {
    var c = grid.cells[i];
    if (!c || c[1] < 0) return;
    var at = c[0] * nKeys + c[1];
    cellSeverity[at] = Math.max(cellSeverity[at], SEVERITY[p.severity]);
    if (!cellProblems.has(at)) cellProblems.set(at, []);
    cellProblems.get(at).push(i);
  });

  // Characters a reader could not see, or that would move the text around,
  // drawn as a marked escape.
  function invisible(c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c === 0xad || (c >= 0x200b && c <= 0x200f) ||
      (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
      c === 0xfeff || (c >= 0xfff9 && c <= 0xfffb);
  }
  function spelled(c) {
    if (c === 10) return "\\n";
    if (c === 13) return "\\r";
    if (c === 9) return "\\t";
    var h = c.toString(16).toUpperCase();
    return c < 0x100 ? "\\x" + ("0" + h).slice(-2) : "\\u" + ("000" + h).slice(-4);
  }
  // Appends `s` (at most `limit` units) to `into`; `breaks` adds a line
  // break after each drawn \n. Gives true when `s` was cut.
  function appendText(into, s, limit, breaks) {
    var run = "", n = Math.min(s.length, limit);
    function flush() { if (run) { into.appendChild(document.createTextNode(run)); run = ""; } }
    for (var i = 0; i < n; i++) {
      var c = s.charCodeAt(i);
      if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
        var d = s.charCodeAt(i + 1);
        if (d >= 0xdc00 && d <= 0xdfff) { run += s.substr(i, 2); i++; continue; }
      }
      if ((c >= 0xd800 && c <= 0xdfff) || invisible(c)) {
        flush();
        into.appendChild(element("span", "ctl", spelled(c)));
        if (breaks && c === 10) into.appendChild(document.createElement("br"));
      } else {
        run += s[i];
      }
    }
    flush();
    return s.length > n;
  }

  function codeText(code) {
    return "GetResource gives " + code + (CODES[code] ? " (" + CODES[code] + ")" : "");
  }
  function where(p) { return p.line ? p.file + ":" + p.line : p.file; }

  // ---- the problems table ----
  var pSeverity = $("p-severity"), pKind = $("p-kind"), pLanguage = $("p-language");
  var pBody = $("p-body"), pCount = $("p-count"), pPage = $("p-page");
  var sort = { column: null, descending: false }, page = 0, shown = [];

  function fillSelect(select, label, choices) {
    select.appendChild(element("option", "", label)).value = "";
    choices.forEach(function (c) { select.appendChild(element("option", "", c[1])).value = c[0]; });
  }
  function distinct(get) {
    var seen = new Map();
    problems.forEach(function (p) { var v = get(p); if (!seen.has(v)) seen.set(v, seen.size); });
    return Array.from(seen.keys());
  }
  fillSelect(pSeverity, "all", ["error", "warning", "note"].map(function (s) { return [s, s]; }));
  fillSelect(pKind, "all", distinct(function (p) { return p.kind; }).sort().map(function (k) { return [k, k]; }));
  fillSelect(pLanguage, "all", files.map(function (f, i) { return [String(i), f.language || f.file]; }));

  var fileIndex = new Map();
  files.forEach(function (f, i) { fileIndex.set(f.file, i); });
  var ORDER = {
    severity: function (a, b) { return SEVERITY[problems[b].severity] - SEVERITY[problems[a].severity]; },
    language: function (a, b) { return grid.cells[a][0] - grid.cells[b][0]; },
    where: function (a, b) { return grid.cells[a][0] - grid.cells[b][0] || problems[a].line - problems[b].line; },
    kind: function (a, b) { return compare(problems[a].kind, problems[b].kind); },
    key: function (a, b) { return compare(problems[a].key, problems[b].key); },
    message: function (a, b) { return compare(problems[a].message, problems[b].message); }
  };
  function compare(a, b) {
    if (a === b) return 0;
    if (a === null) return 1;
    if (b === null) return -1;
    return a < b ? -1 : 1;
  }

  function filterProblems() {
    var severity = pSeverity.value, kind = pKind.value, language = pLanguage.value;
    shown = [];
    for (var i = 0; i < problems.length; i++) {
      var p = problems[i];
      if (severity && p.severity !== severity) continue;
      if (kind && p.kind !== kind) continue;
      if (language && String(grid.cells[i][0]) !== language) continue;
      shown.push(i);
    }
    if (sort.column) {
      var by = ORDER[sort.column], sign = sort.descending ? -1 : 1;
      shown.sort(function (a, b) { return sign * by(a, b) || a - b; });
    }
    page = 0;
    drawProblems();
  }

  function drawProblems() {
    var pages = Math.max(1, Math.ceil(shown.length / PAGE));
    page = Math.min(page, pages - 1);
    pBody.textContent = "";
    var first = page * PAGE, last = Math.min(shown.length, first + PAGE);
    var rows = document.createDocumentFragment();
    for (var k = first; k < last; k++) {
      var i = shown[k], p = problems[i], cell = grid.cells[i];
      var tr = element("tr");
      tr.dataset.index = i;
      var sev = element("td", "severity");
      sev.appendChild(element("span", "sev " + p.severity, p.severity));
      tr.appendChild(sev);
      tr.appendChild(element("td", "language", p.language === null ? "-" : p.language));
      tr.appendChild(element("td", "where", where(p)));
      tr.appendChild(element("td", "kind", p.kind));
      var key = element("td", "key");
      if (p.key !== null) {
        var holder = key;
        if (cell[1] >= 0) {
          holder = element("a", "keylink");
          holder.href = "#row-" + cell[1];
          holder.dataset.row = cell[1];
          holder.dataset.file = cell[0];
          key.appendChild(holder);
        }
        appendText(holder, p.key, Infinity, false);
      }
      tr.appendChild(key);
      tr.appendChild(element("td", "message", p.message));
      rows.appendChild(tr);
    }
    pBody.appendChild(rows);
    pCount.textContent = (shown.length === problems.length ? "" : thousands(shown.length) + " of ") +
      thousands(problems.length) + (problems.length === 1 ? " problem" : " problems");
    pCount.dataset.count = shown.length;
    pPage.textContent = shown.length ? "rows " + thousands(first + 1) + "\u2013" + thousands(last) +
      ", page " + (page + 1) + " of " + pages : "none";
    $("p-prev").disabled = page === 0;
    $("p-next").disabled = page >= pages - 1;
  }

  [pSeverity, pKind, pLanguage].forEach(function (s) { s.addEventListener("change", filterProblems); });
  $("p-prev").addEventListener("click", function () { page--; drawProblems(); });
  $("p-next").addEventListener("click", function () { page++; drawProblems(); });
  Array.prototype.forEach.call(document.querySelectorAll("#p-table th"), function (th) {
    th.querySelector("button").addEventListener("click", function () {
      var column = th.dataset.sort;
      sort.descending = sort.column === column ? !sort.descending : false;
      sort.column = column;
      Array.prototype.forEach.call(document.querySelectorAll("#p-table th"), function (other) {
        other.removeAttribute("aria-sort");
      });
      th.setAttribute("aria-sort", sort.descending ? "descending" : "ascending");
      filterProblems();
    });
  });
  pBody.addEventListener("click", function (event) {
    var link = event.target.closest("a.keylink");
    if (!link) return;
    event.preventDefault();
    reveal(Number(link.dataset.row), Number(link.dataset.file));
  });

  // ---- the grid ----
  var gFilter = $("g-filter"), gMissing = $("g-missing"), gProblems = $("g-problems");
  var gLanguage = $("g-language"), gCount = $("g-count"), gDetail = $("g-detail");
  var viewport = $("g-viewport"), head = $("g-head"), body = $("g-body");
  var view = new Int32Array(0), highlight = -1, haystacks = null;
  document.documentElement.style.setProperty("--row", ROW + "px");
  document.documentElement.style.setProperty("--files", String(nFiles));

  fillSelect(gLanguage, "any language", files.map(function (f, i) { return [String(i), f.language || f.file]; }));
  head.appendChild(element("div", "cell-head", "Key"));
  files.forEach(function (f, i) {
    var h = element("div", "", f.language || "-");
    h.appendChild(element("small", "", f.file + " \u00b7 " +
      (f.usable ? thousands(f.keys) + (f.keys === 1 ? " key" : " keys") : "not read: " + f.state) +
      (i === grid.source ? " \u00b7 source" : "")));
    head.appendChild(h);
  });

  function missingIn(row, file) {
    if (file >= 0) return values[file][row] === null;
    for (var f = 0; f < nFiles; f++) if (values[f][row] === null) return true;
    return false;
  }
  // Errors and warnings: notes tell what a host may meet, not what is wrong.
  function flaggedIn(row, file) {
    if (file >= 0) return cellSeverity[file * nKeys + row] >= 2;
    for (var f = 0; f < nFiles; f++) if (cellSeverity[f * nKeys + row] >= 2) return true;
    return false;
  }
  function haystack(row) {
    if (!haystacks) haystacks = new Array(nKeys);
    var h = haystacks[row];
    if (h === undefined) {
      h = keys[row];
      for (var f = 0; f < nFiles; f++) if (typeof values[f][row] === "string") h += "\u0000" + values[f][row];
      h = haystacks[row] = h.toLowerCase();
    }
    return h;
  }

  function filterGrid() {
    var q = gFilter.value.trim().toLowerCase();
    var missing = gMissing.checked, flagged = gProblems.checked;
    var file = gLanguage.value === "" ? -1 : Number(gLanguage.value);
    var rows = new Int32Array(nKeys), n = 0;
    for (var r = 0; r < nKeys; r++) {
      if (missing && !missingIn(r, file)) continue;
      if (flagged && !flaggedIn(r, file)) continue;
      if (q && haystack(r).indexOf(q) < 0) continue;
      rows[n++] = r;
    }
    view = rows.subarray(0, n);
    body.style.height = n * ROW + "px";
    gCount.textContent = (n === nKeys ? "" : thousands(n) + " of ") + thousands(nKeys) +
      (nKeys === 1 ? " key" : " keys");
    gCount.dataset.count = n;
    drawGrid(true);
  }

  function drawCell(row, file) {
    var v = values[file][row], at = file * nKeys + row;
    var cell = element("div", "cell");
    cell.dataset.file = file;
    if (files[file].tag) cell.lang = files[file].tag;
    var text = element("div", "text");
    if (v === null) {
      cell.classList.add(files[file].usable ? "missing" : "unread");
      text.textContent = files[file].usable ? "missing" : "not read";
    } else if (typeof v === "number") {
      cell.classList.add("code");
      text.textContent = codeText(v);
    } else if (appendText(text, v, FOLD, false)) {
      cell.classList.add("folded");
    }
    cell.appendChild(text);
    var severity = cellSeverity[at];
    if (severity) {
      var list = cellProblems.get(at);
      cell.classList.add("sev" + severity);
      cell.appendChild(element("span", "flag", String(list.length)));
      cell.title = list.map(function (i) { return problems[i].severity + " " + problems[i].kind + ": " +
        problems[i].message; }).join("\n");
    }
    return cell;
  }

  // Rows drawn as they scroll into view; rows still in view stay as they are.
  var drawn = new Map();  // place in the view -> its row element
  function drawRow(k) {
    var r = view[k];
    var line = element("div", "row" + (r === highlight ? " hl" : ""));
    line.style.top = k * ROW + "px";
    line.dataset.row = r;
    var key = element("div", "cell key");
    var kt = element("div", "text");
    appendText(kt, keys[r], FOLD, false);
    key.appendChild(kt);
    line.appendChild(key);
    for (var f = 0; f < nFiles; f++) line.appendChild(drawCell(r, f));
    return line;
  }

  function drawGrid(anew) {
    if (anew === true) {
      body.textContent = "";
      drawn.clear();
    }
    var top = Math.max(0, viewport.scrollTop - head.offsetHeight);
    var first = Math.max(0, Math.floor(top / ROW) - OVERSCAN);
    var last = Math.min(view.length, Math.ceil((top + viewport.clientHeight) / ROW) + OVERSCAN);
    drawn.forEach(function (line, k) {
      if (k < first || k >= last) {
        line.remove();
        drawn.delete(k);
      }
    });
    var rows = document.createDocumentFragment(), fresh = [];
    for (var k = first; k < last; k++) {
      if (drawn.has(k)) continue;
      var line = drawRow(k);
      drawn.set(k, line);
      fresh.push(line);
      rows.appendChild(line);
    }
    body.appendChild(rows);
    // A fold mark where a new cell shows only part of its value: all of them
    // measured first, then marked, so that the page is laid out once.
    var folded = [];
    fresh.forEach(function (line) {
      for (var cell = line.firstChild; cell; cell = cell.nextSibling) {
        var text = cell.firstChild;
        if (cell.classList.contains("folded") || text.scrollHeight > text.clientHeight + 1)
          folded.push(cell);
      }
    });
    folded.forEach(function (cell) {
      var r = Number(cell.parentNode.dataset.row), f = cell.dataset.file;
      var s = f === undefined ? keys[r] : values[f][r];
      // A value's length in units; a result code or a mark has none to give.
      cell.appendChild(element("span", "fold", typeof s === "string" ? "\u22ef " + thousands(s.length) : "\u22ef"));
    });
  }

  function showDetail(row, file) {
    gDetail.textContent = "";
    var close = element("button", "", "Close");
    close.type = "button";
    close.addEventListener("click", function () { gDetail.hidden = true; });
    gDetail.appendChild(close);
    var title = element("h3");
    appendText(title, keys[row], Infinity, false);
    if (file >= 0) title.appendChild(document.createTextNode(" \u00b7 " + (files[file].language || files[file].file)));
    gDetail.appendChild(title);
    if (file < 0) {
      // The key's row: every language's value one under the other.
      var table = element("table", "languages");
      files.forEach(function (f, i) {
        var tr = element("tr");
        tr.appendChild(element("th", "", f.language || f.file));
        var td = element("td", "value");
        if (f.tag) td.lang = f.tag;
        var v = values[i][row];
        if (typeof v === "string") appendText(td, v, Infinity, true);
        else td.textContent = v === null ? (f.usable ? "missing" : "not read") : codeText(v);
        tr.appendChild(td);
        table.appendChild(tr);
      });
      gDetail.appendChild(table);
    } else {
      var v = values[file][row];
      var f = files[file];
      gDetail.appendChild(element("div", "where",
        v === null ? (f.usable ? f.file + " lacks this key" : f.file + " is not read: " + f.state)
                   : f.file + ", line " + lines[file][row]));
      var box = element("div", "value");
      if (f.tag) box.lang = f.tag;
      if (typeof v === "string") appendText(box, v, Infinity, true);
      else if (typeof v === "number") box.textContent = codeText(v);
      if (v !== null) gDetail.appendChild(box);
      var list = cellProblems.get(file * nKeys + row) || [];
      if (list.length) {
        var ul = element("ul");
        list.forEach(function (i) {
          var p = problems[i];
          var li = element("li");
          li.appendChild(element("span", "sev " + p.severity, p.severity));
          li.appendChild(document.createTextNode(" " + where(p) + " " + p.kind + ": " + p.message));
          ul.appendChild(li);
        });
        gDetail.appendChild(ul);
      }
    }
    gDetail.hidden = false;
  }

  function position(row) {
    var lo = 0, hi = view.length;
    while (lo < hi) { var mid = (lo + hi) >> 1; if (view[mid] < row) lo = mid + 1; else hi = mid; }
    return lo < view.length && view[lo] === row ? lo : -1;
  }

  // Brings a key's row into the grid, clearing the filters that hide it.
  function reveal(row, file) {
    if (position(row) < 0) {
      gFilter.value = "";
      gMissing.checked = gProblems.checked = false;
      gLanguage.value = "";
      filterGrid();
    }
    highlight = row;
    showDetail(row, file);
    $("grid").scrollIntoView({ block: "start" });
    viewport.scrollTop = position(row) * ROW;
    drawGrid(true);
  }

  gFilter.addEventListener("input", filterGrid);
  [gMissing, gProblems, gLanguage].forEach(function (c) { c.addEventListener("change", filterGrid); });
  viewport.addEventListener("scroll", drawGrid);
  window.addEventListener("resize", function () { drawGrid(true); });
  body.addEventListener("click", function (event) {
    var cell = event.target.closest(".cell");
    if (!cell) return;
    var row = Number(cell.parentNode.dataset.row);
    showDetail(row, cell.dataset.file === undefined ? -1 : Number(cell.dataset.file));
  });

  filterProblems();
  filterGrid();
  var m = /^#row-(\d+)$/.exec(location.hash);
  if (m && Number(m[1]) < nKeys) reveal(Number(m[1]), -1);
  window.qxresReadyAt = performance.now();
  document.documentElement.dataset.ready = "true";
})();
