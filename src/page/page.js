// Builds the panels of a VANTRIX page from the JSON in #vantrix-data, with uPlot.
// Every time-series panel shares one time axis: the cursor moves in all of them and a zoom
// (drag across a panel; double-click to show the whole flight again) applies to all, the ground
// track included. Times are hours on the files' scale (GPS time of day, plus 24 per day after
// the first) and are shown as clock times, hh:mm:ss.
(function () {
  'use strict';
  var status = { ready: false, panels: 0, plots: [] };
  window.vantrixReport = status;
  var data = JSON.parse(document.getElementById('vantrix-data').textContent);
  // Okabe and Ito's palette: told apart with every common colour-vision deficiency.
  var palette = ['#0072B2', '#D55E00', '#009E73', '#CC79A7', '#E69F00', '#56B4E9', '#000000'];
  var container = document.getElementById('panels');
  var leadBox = document.getElementById('lead-panels');
  var bands = data.bands || [];
  var plots = [];
  var panelsOfPlots = []; // the panel description of each plot
  var listeners = []; // ground tracks: follow cursor and zoom
  var sized = []; // everything that follows the width of its box
  var syncing = false;

  // ---- clock times ----
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  // "hh:mm:ss" with `decimals` digits of seconds; "d+1 " before it on the next day.
  function clock(hours, decimals) {
    if (hours == null || !isFinite(hours)) return '';
    var scale = Math.pow(10, decimals || 0);
    var units = Math.round(hours * 3600 * scale), perDay = 86400 * scale;
    var day = Math.floor(units / perDay), rest = units - day * perDay;
    var fraction = rest % scale, s = (rest - fraction) / scale;
    var text = pad(Math.floor(s / 3600)) + ':' + pad(Math.floor(s / 60) % 60) + ':' + pad(s % 60);
    if (decimals) text += '.' + String(fraction + scale).slice(1);
    return (day !== 0 ? 'd' + (day > 0 ? '+' : '') + day + ' ' : '') + text;
  }
  // Tick steps in hours: whole seconds, minutes and hours, and tenths of a second when zoomed in.
  var tickSteps = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800,
    21600, 43200, 86400].map(function (s) { return s / 3600; });
  // uPlot's own search for a tick step wants decimal steps: the clock's steps are chosen here, the
  // widest-spaced that still leaves `space` pixels between labels.
  function clockSplits(u, axisIndex, min, max) {
    var pixelsPerHour = (u.bbox.width / devicePixelRatio) / (max - min), space = 80, step = tickSteps[tickSteps.length - 1];
    for (var i = 0; i < tickSteps.length; i++) {
      if (tickSteps[i] * pixelsPerHour >= space) { step = tickSteps[i]; break; }
    }
    var splits = [];
    for (var k = Math.ceil(min / step - 1e-9); k * step <= max + 1e-12 && splits.length < 200; k++) splits.push(k * step);
    return splits;
  }
  function timeAxis() {
    return {
      label: 'GPS time of day', space: 80, splits: clockSplits,
      values: function (u, splits) {
        var step = splits.length > 1 ? splits[1] - splits[0] : 1;
        return splits.map(function (v) { return clock(v, step * 3600 < 0.999 ? 1 : 0); });
      }
    };
  }
  function legendTime(u, v) { return v == null ? '' : clock(v, 2); }

  // ---- layout ----
  function widthOf(box) {
    var style = getComputedStyle(box);
    var inner = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.max(200, Math.floor(inner));
  }

  function addPanel(panel, index) {
    var box = document.createElement('section');
    box.className = 'panel';
    box.id = 'panel-' + panel.id;
    box.setAttribute('data-kind', panel.kind);
    var title = document.createElement('h2');
    title.textContent = panel.title;
    box.appendChild(title);
    if (panel.note) {
      var note = document.createElement('p');
      note.className = 'note';
      note.textContent = panel.note;
      box.appendChild(note);
    }
    (leadBox && index < (data.lead || 0) ? leadBox : container).appendChild(box);
    status.panels++;
    return box;
  }

  function noSamples(box) {
    var p = document.createElement('p');
    p.className = 'empty';
    p.textContent = 'no samples';
    box.appendChild(p);
  }

  // ---- one time axis for all ----
  function everyPlot(fn) { plots.forEach(fn); }

  function broadcastScale(u, key) {
    if (key !== 'x' || syncing) return;
    syncing = true;
    var min = u.scales.x.min, max = u.scales.x.max;
    everyPlot(function (p) { if (p !== u) p.setScale('x', { min: min, max: max }); });
    listeners.forEach(function (l) { l.window(min, max); });
    syncing = false;
    everyPlot(showThinning);
    scheduleDetail();
  }

  function broadcastCursor(u) {
    if (u.cursor.left == null || u.cursor.left < 0) return;
    var t = u.posToVal(u.cursor.left, 'x');
    listeners.forEach(function (l) { l.cursor(t); });
  }

  // The whole flight: the span of the samples (not the earliest averaged line of the velocity
  // files, which can lie hours before the first sample).
  function showAll() {
    var span = data.span;
    if (!span) {
      var lo = Infinity, hi = -Infinity;
      panelsOfPlots.forEach(function (panel) {
        (panel.x || []).forEach(function (v) { if (v != null) { lo = Math.min(lo, v); hi = Math.max(hi, v); } });
      });
      if (!(lo < hi)) return;
      span = [lo, hi];
    }
    if (plots.length) plots[0].setScale('x', { min: span[0], max: span[1] });
    else listeners.forEach(function (l) { l.window(span[0], span[1]); });
  }

  // Shades the GPS time gaps and dropouts in a plot's area.
  function shadeBands(u) {
    if (!bands.length) return;
    var ctx = u.ctx, top = u.bbox.top, height = u.bbox.height;
    ctx.save();
    bands.forEach(function (b) {
      var x0 = u.valToPos(b[0], 'x', true), x1 = u.valToPos(b[1], 'x', true);
      var left = Math.max(u.bbox.left, Math.min(x0, x1)), right = Math.min(u.bbox.left + u.bbox.width, Math.max(x0, x1));
      if (right < left) return;
      ctx.fillStyle = b[2] === 'dropout' ? 'rgba(213, 94, 0, 0.16)' : 'rgba(90, 90, 90, 0.16)';
      ctx.fillRect(left, top, Math.max(right - left, 2), height);
    });
    ctx.restore();
  }

  // "thinned: 1 of N" when the panel shows fewer points than the rows in the window.
  function showThinning(u) {
    var panel = u.vantrixPanel, label = u.vantrixThinning;
    if (!panel || !label) return;
    var n = u.vantrixShown ? u.vantrixShown.thinning : panel.thinning || 1;
    label.textContent = n > 1 ? 'thinned: 1 of ' + n + ' (min and max of each ' + n + ' lines)' : 'every sample';
    label.setAttribute('data-thinning', String(n));
  }

  // ---- every sample when zoomed in: chunk files beside the page (report-data/) ----
  var detail = data.detail;
  var chunks = {}; // file -> chunk number -> decoded chunk, or 'loading' / 'failed'
  var waiting = {}; // file-chunk -> what to call once it has come (or failed)
  var kMaxChunks = 40, kMaxPoints = 4000, kBuckets = 1500;
  var codes = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$%';
  var codeOf = {};
  for (var ci = 0; ci < codes.length; ci++) codeOf[codes.charAt(ci)] = ci;
  // One column of a chunk: steps in units of the last digit, each as 5-bit groups (see the
  // report's DetailWriter); "~" a missing value.
  function decodeColumn(text, decimals) {
    var out = [], value = 0, scale = Math.pow(10, decimals), z = 0, weight = 1;
    for (var i = 0; i < text.length; i++) {
      var ch = text.charAt(i);
      if (ch === '~') { out.push(null); continue; }
      var c = codeOf[ch];
      if (c >= 32) { z += (c - 32) * weight; weight *= 32; continue; }
      z += c * weight;
      value += z % 2 === 0 ? z / 2 : -(z + 1) / 2;
      out.push(value / scale);
      z = 0; weight = 1;
    }
    return out;
  }
  window.vantrixDetail = function (file, number, chunk) {
    var decimals = detail.files[file].decimals;
    chunks[file][number] = {
      breaks: chunk.breaks,
      columns: chunk.columns.map(function (text, c) { return decodeColumn(text, decimals[c]); })
    };
  };
  function load(file, numbers, done) {
    chunks[file] = chunks[file] || {};
    var missing = numbers.filter(function (k) { return typeof chunks[file][k] !== 'object'; });
    if (!missing.length) { done(); return; }
    var left = missing.length;
    missing.forEach(function (k) {
      var key = file + '-' + k;
      var arrived = function () { if (--left === 0) done(); };
      if (chunks[file][k] === 'loading') { waiting[key].push(arrived); return; }
      chunks[file][k] = 'loading';
      waiting[key] = [arrived];
      var script = document.createElement('script');
      script.src = detail.dir + '/' + key + '.js';
      script.onload = script.onerror = function () {
        if (chunks[file][k] === 'loading') chunks[file][k] = 'failed';
        var callbacks = waiting[key];
        delete waiting[key];
        callbacks.forEach(function (fn) { fn(); });
      };
      document.head.appendChild(script);
    });
  }
  // The rows of the loaded chunks in [min, max] (and one either side), as plot data: a row of
  // nulls after each gap, min and max per bucket when there are many.
  function windowData(panel, numbers, min, max) {
    var file = chunks[panel.detail.file], wanted = panel.detail.columns;
    var x = [], ys = wanted.map(function () { return []; });
    numbers.forEach(function (k) {
      var chunk = file[k];
      if (typeof chunk !== 'object') return;
      var t = chunk.columns[0], breakAt = 0;
      for (var i = 0; i < t.length; i++) {
        var isBreak = breakAt < chunk.breaks.length && chunk.breaks[breakAt] === i;
        if (isBreak) breakAt++;
        if (t[i] < min && i + 1 < t.length && t[i + 1] < min) continue;
        if (t[i] > max && x.length && x[x.length - 1] > max) continue;
        if (isBreak && x.length) {
          x.push(null);
          ys.forEach(function (y) { y.push(null); });
        }
        x.push(t[i]);
        wanted.forEach(function (s, c) {
          var a = chunk.columns[s[0]][i];
          ys[c].push(s.length > 1 ? (a == null || chunk.columns[s[1]][i] == null ? null : a - chunk.columns[s[1]][i]) : a);
        });
      }
    });
    // A null time is a break: uPlot needs a time, so it takes the one before, with null values.
    for (var i = 0; i < x.length; i++) if (x[i] == null) x[i] = i > 0 ? x[i - 1] : min;
    if (x.length <= kMaxPoints) return { data: [x].concat(ys), thinning: 1 };
    // Min and max of each bucket of `per` rows, in the order they came; a bucket ends at a break.
    var per = Math.ceil(x.length / kBuckets), tx = [], tys = ys.map(function () { return []; });
    var start = 0;
    function flush(end) {
      if (end <= start) return;
      tx.push(x[start]);
      if (end - start > 1) tx.push(x[end - 1]);
      ys.forEach(function (y, c) {
        var lo = null, hi = null, loAt = 0, hiAt = 0;
        for (var j = start; j < end; j++) {
          if (y[j] == null) continue;
          if (lo == null || y[j] < lo) { lo = y[j]; loAt = j; }
          if (hi == null || y[j] > hi) { hi = y[j]; hiAt = j; }
        }
        if (end - start === 1) tys[c].push(lo);
        else if (loAt <= hiAt) tys[c].push(lo, hi);
        else tys[c].push(hi, lo);
      });
    }
    for (i = 0; i < x.length; i++) {
      var isGap = i > 0 && x[i] === x[i - 1] && ys.every(function (y) { return y[i] === null; });
      if (isGap) {
        flush(i);
        tx.push(x[i]);
        tys.forEach(function (y) { y.push(null); });
        start = i + 1;
      } else if (i - start === per) {
        flush(i);
        start = i;
      }
    }
    flush(x.length);
    return { data: [tx].concat(tys), thinning: per };
  }
  var detailTimer = null;
  function refreshDetail() {
    detailTimer = null;
    plots.forEach(function (u) {
      var panel = u.vantrixPanel;
      if (!detail || !panel || !panel.detail || !detail.files[panel.detail.file]) return;
      var min = u.scales.x.min, max = u.scales.x.max, index = detail.files[panel.detail.file].chunks;
      var numbers = [];
      index.forEach(function (c, k) { if (c[2] >= min && c[1] <= max) numbers.push(k); });
      // Widen by one chunk either side, so that the lines just outside the window are there.
      if (numbers.length) {
        if (numbers[0] > 0) numbers.unshift(numbers[0] - 1);
        if (numbers[numbers.length - 1] < index.length - 1) numbers.push(numbers[numbers.length - 1] + 1);
      }
      if (!numbers.length || numbers.length > kMaxChunks) {
        if (u.vantrixShown) { u.vantrixShown = null; u.setData(u.vantrixLevel0, false); }
        showThinning(u);
        return;
      }
      var asked = [min, max];
      u.vantrixAsked = asked;
      load(panel.detail.file, numbers, function () {
        if (u.vantrixAsked !== asked) return; // a newer window was asked for meanwhile
        var shown = windowData(panel, numbers, min, max);
        u.vantrixShown = shown;
        u.setData(shown.data, false);
        showThinning(u);
        status.detailLoads++;
      });
    });
  }
  function scheduleDetail() { if (detail && !detailTimer) detailTimer = setTimeout(refreshDetail, 0); }
  status.detailLoads = 0;

  function plotOptions(box, extra) {
    var options = {
      width: widthOf(box), height: 220,
      cursor: {
        sync: { key: 'vantrix' }, drag: { x: true, y: false },
        bind: { dblclick: function () { return function () { showAll(); return null; }; } }
      },
      hooks: { setScale: [broadcastScale], setCursor: [broadcastCursor], draw: [shadeBands] }
    };
    Object.keys(extra).forEach(function (k) { options[k] = extra[k]; });
    return options;
  }

  function keep(plot, panel, box) {
    plot.vantrixPanel = panel;
    plots.push(plot);
    panelsOfPlots.push(panel);
    sized.push(function () { plot.setSize({ width: widthOf(box), height: plot.height }); });
  }

  function seriesPanel(panel, index) {
    var box = addPanel(panel, index);
    if (!panel.x.length) { noSamples(box); return; }
    var label = document.createElement('p');
    label.className = 'thinning';
    box.appendChild(label);
    var series = [{ label: 'time', value: legendTime }];
    var axes = [timeAxis(), { label: panel.yLabel, size: 60 }];
    var rightScale = false;
    panel.series.forEach(function (s, i) {
      var scale = s.axis === 'right' ? 'right' : 'y';
      if (scale === 'right') rightScale = true;
      // A few values (a difference in one line) are drawn as dots too: a lone value has no line.
      var few = s.values.filter(function (v) { return v != null; }).length < 100;
      series.push({ label: s.label + (s.unit ? ' (' + s.unit + ')' : ''), stroke: s.color || palette[i % palette.length],
        width: 1.5, scale: scale, spanGaps: false, dash: i === 1 ? [6, 3] : undefined,
        points: few ? { show: true, size: 7, fill: s.color || palette[i % palette.length] } : undefined });
    });
    if (rightScale) axes.push({ scale: 'right', side: 1, grid: { show: false }, size: 60, label: panel.rightLabel || '' });
    var plot = new uPlot(plotOptions(box, { series: series, scales: { x: { time: false } }, axes: axes }),
      [panel.x].concat(panel.series.map(function (s) { return s.values; })), box);
    plot.vantrixThinning = label;
    plot.vantrixLevel0 = plot.data;
    keep(plot, panel, box);
    showThinning(plot);
  }

  function eventPanel(panel, index) {
    var box = addPanel(panel, index);
    if (!panel.x.length) return;
    var series = [{ label: 'time', value: legendTime }];
    panel.lanes.forEach(function (lane, i) {
      var colour = palette[(i + 1) % palette.length];
      series.push({ label: lane, stroke: colour, fill: colour,
        paths: function () { return null; }, points: { show: true, size: 9, width: 1, fill: colour } });
    });
    var counts = panel.counts || [];
    // Several events at one instant (rejected headers the console gives no time of) are one
    // mark with their count beside it.
    function drawCounts(u) {
      var ctx = u.ctx;
      ctx.save();
      ctx.font = Math.round(11 * devicePixelRatio) + 'px sans-serif';
      ctx.fillStyle = '#222';
      panel.values.forEach(function (lane) {
        lane.forEach(function (v, i) {
          if (v == null || !(counts[i] > 1)) return;
          var x = u.valToPos(panel.x[i], 'x', true), y = u.valToPos(v, 'y', true);
          if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) return;
          ctx.fillText('\u00d7' + counts[i], x + 6 * devicePixelRatio, y - 6 * devicePixelRatio);
        });
      });
      ctx.restore();
    }
    var options = plotOptions(box, {
      height: 150, series: series,
      scales: { x: { time: false }, y: { range: [0, panel.lanes.length + 1] } },
      axes: [timeAxis(), { size: 110, splits: function () { return panel.lanes.map(function (l, i) { return i + 1; }); },
        values: function (u, splits) { return splits.map(function (v) { return panel.lanes[v - 1] || ''; }); } }]
    });
    options.hooks.draw.push(drawCounts);
    var plot = new uPlot(options, [panel.x].concat(panel.values), box);
    keep(plot, panel, box);
  }

  // The unit's mode as coloured bands behind its figure-of-merit digits as step lines. Each entry
  // holds until the next one.
  var quality = null;
  data.panels.forEach(function (p) { if (p.kind === 'quality' && p.x.length) quality = p; });
  function qualityAt(time) {
    var x = quality.x, lo = 0, hi = x.length - 1;
    if (!(time >= x[0])) return -1;
    while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (x[mid] <= time) lo = mid; else hi = mid - 1; }
    return lo;
  }
  function modeColourAt(time) {
    var k = qualityAt(time);
    return k < 0 ? quality.colours[quality.colours.length - 1] : quality.colours[quality.mode[k]];
  }

  function qualityPanel(panel, index) {
    var box = addPanel(panel, index);
    if (!panel.x.length) {
      box.setAttribute('data-quality', 'none');
      var none = document.createElement('p');
      none.className = 'empty';
      none.id = 'quality-missing';
      none.textContent = 'no navigation quality: the recording is not at hand';
      box.appendChild(none);
      return;
    }
    box.setAttribute('data-quality', 'samples');
    var legend = document.createElement('p');
    legend.className = 'mode-legend';
    var seen = {};
    panel.mode.forEach(function (m) { seen[m] = true; });
    panel.modes.forEach(function (name, i) {
      if (!seen[i]) return;
      var item = document.createElement('span');
      item.className = 'mode-swatch';
      item.setAttribute('data-mode', name);
      var swatch = document.createElement('i');
      swatch.style.background = panel.colours[i];
      item.appendChild(swatch);
      item.appendChild(document.createTextNode(name));
      legend.appendChild(item);
    });
    box.appendChild(legend);
    var stepped = uPlot.paths.stepped({ align: 1 });
    var series = [{ label: 'time', value: legendTime },
      { label: 'mode', scale: 'mode', paths: function () { return null; }, points: { show: false },
        value: function (u, v) { return v == null ? '' : panel.modes[v] || ''; } }];
    ['FOM 1', 'FOM 2', 'FOM 3'].forEach(function (label, i) {
      series.push({ label: label, stroke: palette[[1, 2, 6][i]], width: 1.5, paths: stepped,
        dash: i === 1 ? [6, 3] : i === 2 ? [2, 3] : undefined, points: { show: false } });
    });
    // Bands: a light tint over the panel's height and a solid strip along its top.
    function drawModes(u) {
      var ctx = u.ctx, top = u.bbox.top, height = u.bbox.height, left = u.bbox.left, right = left + u.bbox.width;
      var strip = Math.round(10 * devicePixelRatio);
      ctx.save();
      for (var i = 0; i + 1 < panel.x.length; i++) {
        var x0 = Math.max(left, u.valToPos(panel.x[i], 'x', true));
        var x1 = Math.min(right, u.valToPos(panel.x[i + 1], 'x', true));
        if (!(x1 > x0 - 1)) continue;
        ctx.fillStyle = panel.colours[panel.mode[i]];
        ctx.globalAlpha = 0.16;
        ctx.fillRect(x0, top, Math.max(x1 - x0, 1), height);
        ctx.globalAlpha = 1;
        ctx.fillRect(x0, top, Math.max(x1 - x0, 1), strip);
      }
      ctx.restore();
    }
    var options = plotOptions(box, {
      series: series,
      scales: { x: { time: false }, y: { range: [0, 16] }, mode: { range: [0, panel.modes.length] } },
      axes: [timeAxis(), { label: 'FOM digit', size: 60, splits: function () { return [0, 3, 6, 9, 12, 15]; } }]
    });
    options.hooks.drawClear = [drawModes];
    var plot = new uPlot(options, [panel.x, panel.mode].concat(panel.fom), box);
    keep(plot, panel, box);
  }

  // A step of 1, 2 or 5 times a power of ten, near `about`.
  function niceStep(about) {
    var power = Math.pow(10, Math.floor(Math.log10(about)));
    var f = about / power;
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
  }

  function trackPanel(panel, index) {
    var box = addPanel(panel, index);
    var t = panel.time, e = panel.east, n = panel.north;
    var minE = Infinity, maxE = -Infinity, minN = Infinity, maxN = -Infinity;
    for (var i = 0; i < e.length; i++) {
      if (e[i] == null || n[i] == null) continue;
      minE = Math.min(minE, e[i]); maxE = Math.max(maxE, e[i]);
      minN = Math.min(minN, n[i]); maxN = Math.max(maxN, n[i]);
    }
    if (!(minE <= maxE)) { noSamples(box); return; }
    var canvas = document.createElement('canvas');
    box.appendChild(canvas);
    var readout = document.createElement('p');
    readout.className = 'readout';
    box.appendChild(readout);
    var ctx = canvas.getContext('2d');
    var cssWidth, cssHeight, ratio, margin = 40, scale, midE = (minE + maxE) / 2, midN = (minN + maxN) / 2;
    var from = -Infinity, to = Infinity, cursorAt = null;
    // One scale for east and north, so that the track keeps its shape.
    function layout() {
      cssWidth = Math.min(widthOf(box), 900);
      cssHeight = Math.round(Math.min(cssWidth * 0.75, 440));
      ratio = window.devicePixelRatio || 1;
      canvas.width = Math.round(cssWidth * ratio);
      canvas.height = Math.round(cssHeight * ratio);
      canvas.style.width = cssWidth + 'px';
      canvas.style.height = cssHeight + 'px';
      scale = Math.min((cssWidth - 2 * margin) / Math.max(maxE - minE, 1e-3), (cssHeight - 2 * margin) / Math.max(maxN - minN, 1e-3));
    }
    function px(x) { return cssWidth / 2 + (x - midE) * scale; }
    function py(y) { return cssHeight / 2 - (y - midN) * scale; }
    // Whether a GPS time gap or dropout lies between two track times.
    var bandAt = 0;
    function gapBetween(a, b) {
      while (bandAt < bands.length && bands[bandAt][1] < a) bandAt++;
      return bandAt < bands.length && bands[bandAt][0] <= b && bands[bandAt][1] >= a && b - a > 0;
    }
    function grid() {
      var step = niceStep((cssWidth - 2 * margin) / scale / 6);
      ctx.strokeStyle = '#e4e4e4';
      ctx.fillStyle = '#666';
      ctx.lineWidth = 1;
      ctx.font = '11px sans-serif';
      var e0 = midE - (cssWidth / 2) / scale, e1 = midE + (cssWidth / 2) / scale;
      var n0 = midN - (cssHeight / 2) / scale, n1 = midN + (cssHeight / 2) / scale;
      for (var x = Math.ceil(e0 / step) * step; x <= e1; x += step) {
        ctx.beginPath(); ctx.moveTo(px(x), 0); ctx.lineTo(px(x), cssHeight); ctx.stroke();
        ctx.fillText(+x.toFixed(6) + '', px(x) + 2, cssHeight - 4);
      }
      for (var y = Math.ceil(n0 / step) * step; y <= n1; y += step) {
        ctx.beginPath(); ctx.moveTo(0, py(y)); ctx.lineTo(cssWidth, py(y)); ctx.stroke();
        ctx.fillText(+y.toFixed(6) + '', 2, py(y) - 2);
      }
      // Scale bar: one grid step, at the lower right.
      var barX = cssWidth - margin - step * scale, barY = cssHeight - 22;
      ctx.strokeStyle = '#222'; ctx.lineWidth = 3;
      ctx.beginPath(); ctx.moveTo(barX, barY); ctx.lineTo(barX + step * scale, barY); ctx.stroke();
      ctx.fillStyle = '#222';
      ctx.fillText((step >= 1 ? +step.toFixed(6) + ' km' : +(step * 1000).toFixed(3) + ' m'), barX, barY - 5);
      ctx.fillText('east and north in km, grid every ' + (+step.toFixed(6)) + ' km', 4, 12);
    }
    function draw() {
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, cssWidth, cssHeight);
      grid();
      for (var pass = 0; pass < 2; pass++) {
        ctx.beginPath();
        var open = false;
        bandAt = 0;
        for (var i = 0; i < e.length; i++) {
          var inside = t[i] >= from && t[i] <= to;
          if (e[i] == null || n[i] == null || inside !== (pass === 1)) { open = false; continue; }
          if (open && i > 0 && gapBetween(t[i - 1], t[i])) open = false;
          if (open) ctx.lineTo(px(e[i]), py(n[i])); else ctx.moveTo(px(e[i]), py(n[i]));
          open = true;
        }
        ctx.strokeStyle = pass === 1 ? palette[0] : '#b9c7d6';
        ctx.lineWidth = pass === 1 ? 2 : 1.5;
        ctx.stroke();
        if (pass === 1 && quality) drawByMode();
      }
      mark(panel.start, palette[2], 'start');
      mark(panel.end, palette[1], 'end');
      if (cursorAt != null) mark(cursorAt, palette[4], '');
    }
    // The samples in the window once more, each stretch in the colour of the unit's mode.
    function drawByMode() {
      var colour = null, open = false, used = {};
      ctx.lineWidth = 2.5;
      bandAt = 0;
      for (var i = 0; i < e.length; i++) {
        var inside = t[i] >= from && t[i] <= to;
        if (e[i] == null || n[i] == null || !inside) { open = false; continue; }
        if (open && i > 0 && gapBetween(t[i - 1], t[i])) open = false;
        var c = modeColourAt(t[i]);
        if (open && c !== colour) {
          ctx.lineTo(px(e[i]), py(n[i]));
          ctx.stroke();
          ctx.beginPath();
          ctx.moveTo(px(e[i]), py(n[i]));
        } else if (!open) {
          if (colour !== null) ctx.stroke();
          ctx.beginPath();
          ctx.moveTo(px(e[i]), py(n[i]));
        } else {
          ctx.lineTo(px(e[i]), py(n[i]));
        }
        colour = c;
        ctx.strokeStyle = c;
        used[c] = true;
        open = true;
      }
      if (colour !== null) ctx.stroke();
      status.trackColours = Object.keys(used);
    }
    function mark(index, color, label) {
      if (index == null || e[index] == null) return;
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.arc(px(e[index]), py(n[index]), 6, 0, 2 * Math.PI);
      ctx.fill();
      if (label) { ctx.fillStyle = '#222'; ctx.font = '12px sans-serif'; ctx.fillText(label, px(e[index]) + 9, py(n[index]) - 6); }
    }
    function nearest(time) {
      var lo = 0, hi = t.length - 1;
      if (hi < 0) return null;
      while (lo < hi) { var mid = (lo + hi) >> 1; if (t[mid] < time) lo = mid + 1; else hi = mid; }
      if (lo > 0 && Math.abs(t[lo - 1] - time) < Math.abs(t[lo] - time)) lo--;
      return lo;
    }
    listeners.push({
      window: function (min, max) { from = min; to = max; draw(); },
      cursor: function (time) {
        cursorAt = nearest(time);
        if (cursorAt != null) {
          readout.textContent = clock(t[cursorAt], 1) + ': east ' + (e[cursorAt] == null ? '-' : e[cursorAt].toFixed(3)) +
            ' km, north ' + (n[cursorAt] == null ? '-' : n[cursorAt].toFixed(3)) + ' km';
        }
        draw();
      }
    });
    canvas.addEventListener('dblclick', showAll);
    sized.push(function () { layout(); draw(); });
    layout();
    draw();
  }

  data.panels.forEach(function (panel, index) {
    if (panel.kind === 'track') trackPanel(panel, index);
    else if (panel.kind === 'events') eventPanel(panel, index);
    else if (panel.kind === 'quality') qualityPanel(panel, index);
    else seriesPanel(panel, index);
  });
  if (data.span && plots.length) plots[0].setScale('x', { min: data.span[0], max: data.span[1] });

  // Re-flow: every panel follows the width of its box (window resized, phone turned, printing).
  var lastWidth = document.documentElement.clientWidth;
  function resize() { sized.forEach(function (fn) { fn(); }); }
  window.addEventListener('resize', function () {
    if (document.documentElement.clientWidth === lastWidth) return;
    lastWidth = document.documentElement.clientWidth;
    resize();
  });
  window.addEventListener('beforeprint', resize);
  window.addEventListener('afterprint', resize);

  status.plots = plots; // for the browser test: scales and cursors of every panel
  status.clock = clock;
  status.chunks = chunks;
  status.loadChunks = load;
  status.showAll = showAll;
  status.ready = true;
})();
