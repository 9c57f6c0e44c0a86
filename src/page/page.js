// Builds the panels of a vantrix-report page from the JSON in #vantrix-data, with uPlot.
// Every time-series panel shares one time axis: the cursor moves in all of them and a zoom
// (drag across a panel; double-click to undo) applies to all, the ground track included.
(function () {
  'use strict';
  var status = { ready: false, panels: 0, plots: [] };
  window.vantrixReport = status;
  var data = JSON.parse(document.getElementById('vantrix-data').textContent);
  var palette = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b'];
  var container = document.getElementById('panels');
  var plots = [];
  var listeners = []; // ground tracks: follow cursor and zoom
  var syncing = false;

  function panelWidth() {
    return Math.max(480, Math.min(1400, container.clientWidth - 24));
  }

  function addPanel(panel) {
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
    container.appendChild(box);
    status.panels++;
    return box;
  }

  function broadcastScale(u, key) {
    if (key !== 'x' || syncing) return;
    syncing = true;
    var min = u.scales.x.min, max = u.scales.x.max;
    plots.forEach(function (p) { if (p !== u) p.setScale('x', { min: min, max: max }); });
    listeners.forEach(function (l) { l.window(min, max); });
    syncing = false;
  }

  function broadcastCursor(u) {
    if (u.cursor.left == null || u.cursor.left < 0) return;
    var t = u.posToVal(u.cursor.left, 'x');
    listeners.forEach(function (l) { l.cursor(t); });
  }

  function seriesPanel(panel) {
    var box = addPanel(panel);
    var series = [{ label: 'time (h)', value: function (u, v) { return v == null ? '' : v.toFixed(7); } }];
    var scales = { x: { time: false } };
    var axes = [{ label: 'sample time (h)' }, { label: panel.yLabel, size: 70 }];
    var rightScale = false;
    panel.series.forEach(function (s, i) {
      var scale = s.axis === 'right' ? 'right' : 'y';
      if (scale === 'right') rightScale = true;
      series.push({ label: s.label + (s.unit ? ' (' + s.unit + ')' : ''), stroke: s.color || palette[i % palette.length],
        width: 1.5, scale: scale, spanGaps: false });
    });
    if (rightScale) axes.push({ scale: 'right', side: 1, grid: { show: false }, size: 70, label: panel.rightLabel || '' });
    var plot = new uPlot({
      width: panelWidth(), height: 220, series: series, scales: scales, axes: axes,
      cursor: { sync: { key: 'vantrix' }, drag: { x: true, y: false } },
      hooks: { setScale: [broadcastScale], setCursor: [broadcastCursor] }
    }, [panel.x].concat(panel.series.map(function (s) { return s.values; })), box);
    plots.push(plot);
  }

  function eventPanel(panel) {
    var box = addPanel(panel);
    if (!panel.x.length) return;
    var series = [{ label: 'time (h)', value: function (u, v) { return v == null ? '' : v.toFixed(7); } }];
    panel.lanes.forEach(function (lane, i) {
      series.push({ label: lane, stroke: palette[(i + 1) % palette.length], fill: palette[(i + 1) % palette.length],
        paths: function () { return null; }, points: { show: true, size: 9, width: 1, fill: palette[(i + 1) % palette.length] } });
    });
    var plot = new uPlot({
      width: panelWidth(), height: 150, series: series,
      scales: { x: { time: false }, y: { range: [0, panel.lanes.length + 1] } },
      axes: [{ label: 'sample time (h)' }, { size: 120, splits: function () { return panel.lanes.map(function (l, i) { return i + 1; }); },
        values: function (u, splits) { return splits.map(function (v) { return panel.lanes[v - 1] || ''; }); } }],
      cursor: { sync: { key: 'vantrix' }, drag: { x: true, y: false } },
      hooks: { setScale: [broadcastScale], setCursor: [broadcastCursor] }
    }, [panel.x].concat(panel.values), box);
    plots.push(plot);
  }

  function trackPanel(panel) {
    var box = addPanel(panel);
    var canvas = document.createElement('canvas');
    var cssWidth = Math.min(panelWidth(), 720), cssHeight = Math.round(cssWidth * 0.75);
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssWidth * ratio);
    canvas.height = Math.round(cssHeight * ratio);
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    box.appendChild(canvas);
    var readout = document.createElement('p');
    readout.className = 'readout';
    box.appendChild(readout);
    var ctx = canvas.getContext('2d');
    var t = panel.time, e = panel.east, n = panel.north;
    var minE = Infinity, maxE = -Infinity, minN = Infinity, maxN = -Infinity;
    for (var i = 0; i < e.length; i++) {
      if (e[i] == null || n[i] == null) continue;
      minE = Math.min(minE, e[i]); maxE = Math.max(maxE, e[i]);
      minN = Math.min(minN, n[i]); maxN = Math.max(maxN, n[i]);
    }
    var margin = 48;
    var span = Math.max(maxE - minE, maxN - minN, 1e-3);
    var scale = Math.min((cssWidth - 2 * margin) / span, (cssHeight - 2 * margin) / span);
    function px(x) { return margin + (x - minE) * scale; }
    function py(y) { return cssHeight - margin - (y - minN) * scale; }
    var from = -Infinity, to = Infinity, cursorAt = null;

    function draw() {
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, cssWidth, cssHeight);
      ctx.strokeStyle = '#999';
      ctx.lineWidth = 1;
      ctx.strokeRect(margin - 8, margin - 8, cssWidth - 2 * margin + 16, cssHeight - 2 * margin + 16);
      ctx.fillStyle = '#333';
      ctx.font = '12px sans-serif';
      ctx.fillText('east (km)', cssWidth / 2 - 24, cssHeight - 12);
      ctx.fillText('east ' + minE.toFixed(2) + ' .. ' + maxE.toFixed(2) + ' km', margin, cssHeight - 26);
      ctx.save(); ctx.translate(14, cssHeight / 2 + 30); ctx.rotate(-Math.PI / 2); ctx.fillText('north (km)', 0, 0); ctx.restore();
      ctx.fillText('north ' + minN.toFixed(2) + ' .. ' + maxN.toFixed(2) + ' km', margin, margin - 14);
      for (var pass = 0; pass < 2; pass++) {
        ctx.beginPath();
        var open = false;
        for (var i = 0; i < e.length; i++) {
          var inside = t[i] >= from && t[i] <= to;
          if (e[i] == null || n[i] == null || inside !== (pass === 1)) { open = false; continue; }
          if (open) ctx.lineTo(px(e[i]), py(n[i])); else ctx.moveTo(px(e[i]), py(n[i]));
          open = true;
        }
        ctx.strokeStyle = pass === 1 ? palette[0] : '#c8d4e0';
        ctx.lineWidth = pass === 1 ? 2 : 1.5;
        ctx.stroke();
      }
      mark(panel.start, '#2ca02c', 'start');
      mark(panel.end, '#d62728', 'end');
      if (cursorAt != null) mark(cursorAt, '#ff7f0e', '');
    }
    function mark(index, color, label) {
      if (index == null || e[index] == null) return;
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.arc(px(e[index]), py(n[index]), 6, 0, 2 * Math.PI);
      ctx.fill();
      if (label) { ctx.fillStyle = '#333'; ctx.fillText(label, px(e[index]) + 9, py(n[index]) - 6); }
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
          readout.textContent = 'time ' + t[cursorAt].toFixed(7) + ' h: east ' + (e[cursorAt] == null ? '-' : e[cursorAt].toFixed(3)) +
            ' km, north ' + (n[cursorAt] == null ? '-' : n[cursorAt].toFixed(3)) + ' km';
        }
        draw();
      }
    });
    draw();
  }

  data.panels.forEach(function (panel) {
    if (panel.kind === 'track') trackPanel(panel);
    else if (panel.kind === 'events') eventPanel(panel);
    else seriesPanel(panel);
  });
  if (data.span && plots.length) plots[0].setScale('x', { min: data.span[0], max: data.span[1] });
  status.plots = plots; // for the browser test: scales and cursors of every panel
  status.ready = true;
})();
