// Opens a vantrix-report page in Debian's Chromium (headless, networking off) and fails on any
// request leaving the page and its report-data/, any script error, a panel canvas with nothing
// drawn, a summary table that does not show the console's numbers, time labels that are not
// clock times, a zoom or double-click that is not shared or does not come back to the samples'
// span, or a page wider than a 390-pixel phone.
//
//   node check-report.mjs REPORT_HTML CONSOLE_TXT --panels id,id,... --events N [--screenshot PNG]
//        [--preview PNG] [--phone PNG] [--desktop PNG] [--pdf PDF]
//        [--coo VANTRIX_COO --zoom-window PNG]   every sample drawn in a 2-minute window
//        [--gap-break]                           the series break at each GPS time gap and dropout
//        [--empty]                               a run without samples: "no samples", no NaN
//
// CONSOLE_TXT "-" means the run had no console: the page must say the summary is unknown.
import { readFileSync } from 'node:fs';
import { fail, launchOffline, openOffline, panelPixels } from './harness.mjs';

const args = process.argv.slice(2);
const reportPath = args[0];
const consolePath = args[1];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const flag = (name) => args.includes(name);
const expectedPanels = option('--panels', '').split(',').filter(Boolean);
const expectedEvents = Number(option('--events', '0'));
// --quality present: the run's recording was at hand; missing: it was not.
const expectedQuality = option('--quality', 'present');
const screenshot = option('--screenshot', null);
const preview = option('--preview', null); // a smaller picture: some of the panels
const clockPattern = /^(d[+-]\d+ )?\d\d:[0-5]\d:[0-5]\d(\.\d+)?$/;

// The console's summary numbers, read here independently of vantrix-report: every value in the
// six summary lines, in order (the labels' own digits "6,8,16,17,29" left out).
function consoleSummaryValues(text) {
  const lines = text.split(/\r?\n/);
  let at = -1;
  for (let i = lines.length - 1; i >= 0; i--) {
    if (lines[i] === '' && (lines[i + 1] || '').startsWith(' Date: ')) { at = i; break; }
  }
  if (at < 0) throw new Error('no summary in ' + consolePath);
  const values = [];
  for (const line of lines.slice(at + 1, at + 7)) {
    const body = line.replace('subadr 6,8,16,17,29:', '');
    for (const m of body.matchAll(/-?NaN|-?Inf|\*+|-?\d*\.\d+|-?\d+/g)) values.push(m[0]);
  }
  return values;
}

// Time, height, integrated height, pitch, roll and heading of the coordinates lines, read from
// their columns; a field of "*" is null.
function cooLines(path) {
  const columns = [[0, 11], [36, 45], [71, 82], [45, 53], [53, 61], [61, 70]];
  return readFileSync(path, 'latin1').split('\r\n').filter(Boolean)
    .map((line) => columns.map(([a, b]) => (/^\s*-?\d/.test(line.slice(a, b)) ? Number(line.slice(a, b)) : null)));
}

const setWindow = (page, a, b) => page.evaluate(([a, b]) => window.vantrixReport.plots[0].setScale('x', { min: a, max: b }), [a, b]);
const settle = (page) => page.evaluate(() => new Promise((done) => setTimeout(done, 300)));

const browser = await launchOffline();
try {
  const { page, requests, errors } = await openOffline(browser, reportPath);
  const data = await page.evaluate(() => JSON.parse(document.getElementById('vantrix-data').textContent));

  const panels = await panelPixels(page);
  const ids = panels.map((p) => p.id);
  if (JSON.stringify(ids) !== JSON.stringify(expectedPanels)) fail('panels ' + ids.join(',') + ', expected ' + expectedPanels.join(','));
  const eventData = data.panels.find((d) => d.kind === 'events');
  const markCount = eventData ? eventData.values.flat().filter((v) => v != null).length : 0;
  if (expectedEvents > 0 && markCount === 0) fail('no event marks although the console has ' + expectedEvents + ' events');
  for (const p of panels) {
    const mayBeEmpty = (p.kind === 'events' && markCount === 0) || flag('--empty') ||
      (p.kind === 'quality' && expectedQuality === 'missing');
    if (!mayBeEmpty && (p.canvases === 0 || p.coloured < 20)) fail('panel ' + p.id + ' is blank (' + p.coloured + ' coloured pixels)');
    if (p.kind === 'events' && markCount === 0 && p.canvases !== 0) fail('event panel draws a strip although there are no events');
  }

  // The navigation quality: bands and step lines with the recording, the reason without it; the
  // ground track in the colours of the modes.
  const quality = await page.evaluate(() => {
    const box = document.getElementById('panel-quality');
    if (!box) return null;
    return {
      state: box.dataset.quality,
      missing: (box.querySelector('#quality-missing') || {}).textContent || '',
      note: (box.querySelector('.note') || {}).textContent || '',
      modes: Array.from(box.querySelectorAll('.mode-swatch')).map((s) => s.dataset.mode),
      canvases: box.querySelectorAll('canvas').length,
      trackColours: window.vantrixReport.trackColours || [],
    };
  });
  const qualityData = data.panels.find((d) => d.kind === 'quality');
  if (!quality || !qualityData) fail('no quality panel');
  else if (expectedQuality === 'missing') {
    if (quality.state !== 'none' || !/no navigation quality/.test(quality.missing) || !/No navigation quality: /.test(quality.note) || quality.canvases !== 0)
      fail('the quality panel without the recording: ' + JSON.stringify(quality));
  } else if (!flag('--empty')) {
    const used = [...new Set(qualityData.mode)].map((m) => qualityData.modes[m]);
    if (quality.state !== 'samples' || quality.canvases === 0) fail('the quality panel draws nothing: ' + JSON.stringify(quality));
    if (JSON.stringify(quality.modes) !== JSON.stringify(qualityData.modes.filter((m) => used.includes(m))))
      fail('mode legend ' + quality.modes + ', the data has ' + used);
    // Every colour on the track is a mode's; a flight through several modes shows several.
    const colours = qualityData.colours.map((c) => c.toLowerCase());
    if (!quality.trackColours.length || quality.trackColours.some((c) => !colours.includes(c.toLowerCase())))
      fail('track colours ' + quality.trackColours + ' are not the modes\' ' + colours);
    if (used.length > 1 && quality.trackColours.length < 2) fail('the track shows one colour for ' + used.length + ' modes');
    // The console's sample lines: the mode and FOM the panel holds at their times.
    if (consolePath !== '-') {
      for (const line of readFileSync(consolePath, 'latin1').split(/\r?\n/)) {
        if (line.length !== 80 || line[58] !== ' ' || line[62] !== ' ' || !/^ [ \d.-]{9}$/.test(line.slice(0, 10))) continue;
        const t = Number(line.slice(1, 10)), text = line.slice(59, 62), digits = line.slice(63, 66);
        let k = -1;
        qualityData.x.forEach((x, i) => { if (x <= t + 0.6e-6) k = i; });
        if (k < 0) continue;
        const shown = qualityData.fom.map((f) => (f[k] >= 0 && f[k] <= 9 ? String(f[k]) : '*')).join('');
        if (qualityData.modes[qualityData.mode[k]] !== text || shown !== digits)
          fail('quality at ' + t + ': ' + qualityData.modes[qualityData.mode[k]] + ' ' + shown + ', console ' + text + ' ' + digits);
      }
    }
  }

  // uPlot draws and tracks the cursor only over times that run forward.
  const unordered = data.panels.filter((p) => p.x && p.x.some((v, i) => i > 0 && v != null && p.x[i - 1] != null && v < p.x[i - 1])).map((p) => p.id);
  if (unordered.length) fail('times run backwards in panels ' + unordered.join(','));

  // Every time axis is labelled with clock times.
  const labels = await page.evaluate(() => window.vantrixReport.plots.map((p) => p.axes[0]._values || []));
  for (const [i, values] of labels.entries()) {
    if (!values.length || !values.every((v) => clockPattern.test(v))) fail('time labels of plot ' + i + ': ' + JSON.stringify(values));
  }

  // One time axis: a drag across the height panel zooms every panel to the same window, and the
  // cursor over it stands at the same time in every panel.
  const over = await page.$('#panel-height .u-over');
  if (!over && !flag('--empty')) fail('no plot area in the height panel');
  else if (over) {
    await over.scrollIntoViewIfNeeded();
    const box = await over.boundingBox();
    const before = await page.evaluate(() => window.vantrixReport.plots.map((p) => [p.scales.x.min, p.scales.x.max]));
    await page.mouse.move(box.x + box.width * 0.3, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    const after = await page.evaluate(() => window.vantrixReport.plots.map((p) => [p.scales.x.min, p.scales.x.max]));
    const [min, max] = after[0];
    if (!(max - min < 0.5 * (before[0][1] - before[0][0]))) fail('the drag did not zoom: ' + JSON.stringify([before[0], after[0]]));
    if (!after.every(([a, b]) => Math.abs(a - min) < 1e-9 && Math.abs(b - max) < 1e-9)) fail('zoom not shared: ' + JSON.stringify(after));
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2);
    const times = await page.evaluate(() => window.vantrixReport.plots.map((p) => (p.cursor.left >= 0 ? p.posToVal(p.cursor.left, 'x') : null)));
    const tolerance = (max - min) / 50;
    if (!times.every((t) => t != null && Math.abs(t - times[0]) < tolerance)) fail('cursor not shared: ' + JSON.stringify(times));
    const legend = await page.evaluate(() => document.querySelector('#panel-height .u-legend .u-series .u-value').textContent);
    if (!clockPattern.test(legend)) fail('the cursor legend shows ' + JSON.stringify(legend) + ', not a clock time');
    const readout = await page.evaluate(() => document.querySelector('#panel-track .readout').textContent);
    if (!/^\d\d:\d\d:\d\d\.\d: east /.test(readout)) fail('the ground track does not follow the cursor: ' + JSON.stringify(readout));
    // Double-click: every panel back to the span of the samples, not to the earliest averaged
    // velocity line.
    await page.mouse.dblclick(box.x + box.width * 0.5, box.y + box.height / 2);
    const reset = await page.evaluate(() => window.vantrixReport.plots.map((p) => [p.scales.x.min, p.scales.x.max]));
    if (!data.span || !reset.every(([a, b]) => Math.abs(a - data.span[0]) < 1e-9 && Math.abs(b - data.span[1]) < 1e-9)) {
      fail('double-click shows ' + JSON.stringify(reset[0]) + ', the samples span ' + JSON.stringify(data.span));
    }
  }

  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#summary tr')).map((tr) =>
    Array.from(tr.querySelectorAll('td')).map((td) => td.textContent)));
  if (consolePath === '-') {
    if (rows.length) fail('summary table without a console');
    const unknown = await page.evaluate(() => !!document.getElementById('summary-unknown'));
    if (!unknown) fail('the page does not say that the summary is unknown');
  } else {
    // A value that is not a number reads "no samples" in a run without samples.
    const expected = consoleSummaryValues(readFileSync(consolePath, 'utf8'))
      .map((v) => (flag('--empty') && /NaN|Inf|\*/.test(v) ? 'no samples' : v));
    const shown = rows.map((r) => r[1]);
    if (JSON.stringify(shown) !== JSON.stringify(expected)) {
      fail('summary table shows ' + JSON.stringify(shown) + ', console has ' + JSON.stringify(expected));
    }
  }

  if (flag('--empty')) {
    const text = await page.evaluate(() => document.body.innerText);
    if (/NaN|Infinity/.test(text)) fail('an empty run shows NaN or Infinity: ' + text.match(/.{0,40}(NaN|Infinity).{0,20}/)[0]);
    const empty = await page.evaluate(() => Array.from(document.querySelectorAll('section.panel[data-kind=series], section.panel[data-kind=track]'))
      .filter((box) => !/no samples/.test(box.textContent)).map((box) => box.id));
    if (empty.length) fail('panels that do not say "no samples": ' + empty.join(','));
  }

  // Gaps: each GPS time gap and dropout the lines skip over is a null in every series of the
  // panels, and no line crosses its shaded band.
  if (flag('--gap-break')) {
    const wide = data.panels.filter((p) => p.kind === 'series');
    const broken = data.bands.filter((b) => wide.length && (() => {
      const x = wide[0].x; // lines either side of the band
      const inside = x.map((v, i) => i).filter((i) => x[i] > b[0] && x[i] < b[1]);
      return x.some((v) => v < b[0]) && x.some((v) => v > b[1]) &&
        inside.every((i) => wide[0].series.every((s) => s.values[i] == null));
    })());
    const kinds = [...new Set(broken.map((b) => b[2]))].sort().join(',');
    if (kinds !== 'dropout,gps-gap') fail('GPS time gaps and dropouts that the lines skip over: ' + JSON.stringify(data.bands));
    for (const band of broken) {
      for (const p of wide) {
        const inside = p.x.map((v, i) => [v, i]).filter(([v]) => v >= band[0] - 1e-9 && v <= band[1] + 1e-9);
        const nulls = inside.filter(([, i]) => p.series.every((s) => s.values[i] == null));
        if (!nulls.length) fail('panel ' + p.id + ' has no null at the gap ' + JSON.stringify(band));
      }
      // Zoomed around the band (so the chunk files are used where there are any), nothing
      // coloured crosses the middle of the band.
      const pad = (band[1] - band[0]) * 0.8;
      await setWindow(page, band[0] - pad, band[1] + pad);
      await settle(page);
      const crossing = await page.evaluate((band) => window.vantrixReport.plots.filter((p) => p.vantrixPanel.kind === 'series').map((p) => {
        const x = Math.round(p.valToPos((band[0] + band[1]) / 2, 'x', true));
        const top = Math.round(p.bbox.top), height = Math.round(p.bbox.height);
        const pixels = p.ctx.getImageData(x - 1, top, 3, height).data;
        let coloured = 0;
        for (let i = 0; i < pixels.length; i += 4) {
          const max = Math.max(pixels[i], pixels[i + 1], pixels[i + 2]), min = Math.min(pixels[i], pixels[i + 1], pixels[i + 2]);
          if (pixels[i + 3] > 128 && max - min > 60) coloured++;
        }
        return [p.vantrixPanel.id, coloured];
      }).filter(([, n]) => n > 0), band);
      if (crossing.length) fail('lines cross the gap ' + JSON.stringify(band) + ': ' + JSON.stringify(crossing));
    }
  }

  // Zoomed into two minutes, every panel draws every coordinates line in the window (from the
  // chunk files beside the page) and says so; the whole run says how much it is thinned.
  const cooPath = option('--coo', null);
  if (cooPath) {
    await page.evaluate(() => window.vantrixReport.showAll());
    await settle(page);
    const thinned = await page.evaluate(() => document.querySelector('#panel-height .thinning').textContent);
    if (!/^thinned: 1 of \d+/.test(thinned)) fail('the whole run is not said to be thinned: ' + JSON.stringify(thinned));
    const lines = cooLines(cooPath);
    const middle = lines[Math.floor(lines.length / 2)][0];
    const [a, b] = [middle, middle + 2 / 60];
    await setWindow(page, a, b);
    await page.waitForFunction(() => window.vantrixReport.detailLoads >= 3, null, { timeout: 10000 }).catch(() => {});
    await settle(page);
    const inWindow = lines.filter(([t]) => t >= a && t <= b);
    const expected = inWindow.length;
    const drawn = await page.evaluate(([a, b]) => window.vantrixReport.plots.filter((p) => p.vantrixPanel.kind === 'series').map((p) => {
      const points = [];
      for (let i = 0; i < p.data[0].length; i++) if (p.data[0][i] >= a && p.data[0][i] <= b && p.data[1][i] != null) points.push([p.data[0][i], p.data[1][i]]);
      return [p.vantrixPanel.id, points, p.vantrixThinning.textContent];
    }), [a, b]);
    // The height panel's points are the file's lines, time and height as printed.
    const heights = drawn.find(([id]) => id === 'height')[1];
    const wrong = heights.filter(([t, h], i) => !inWindow[i] || Math.abs(inWindow[i][0] - t) > 1e-9 || Math.abs(inWindow[i][1] - h) > 1e-9);
    if (wrong.length) fail(wrong.length + ' height points differ from vantrix.coo, the first ' + JSON.stringify(wrong[0]));
    for (const [id, points, label] of drawn) {
      const n = points.length;
      // The velocity files' lines carry averaged times, a little before the coordinates line of
      // their step: their count in the window may differ by the line at either edge.
      const slack = ['height', 'attitude', 'heading'].includes(id) ? 0 : 2;
      if (Math.abs(n - expected) > slack) fail('panel ' + id + ' draws ' + n + ' points in the 2-minute window, which holds ' + expected + ' lines');
      if (label !== 'every sample') fail('panel ' + id + ' zoomed says ' + JSON.stringify(label));
    }
    if (expected < 100) fail('the 2-minute window holds only ' + expected + ' lines');
    // Every value of every chunk file, as the page decodes it, against the file's columns (the
    // heading unwrapped: the same up to whole turns).
    const decoded = await page.evaluate(() => new Promise((done) => {
      const index = JSON.parse(document.getElementById('vantrix-data').textContent).detail.files.coo.chunks;
      const numbers = index.map((c, k) => k);
      window.vantrixReport.loadChunks('coo', numbers, () => done(numbers.map((k) => window.vantrixReport.chunks.coo[k].columns)));
    }));
    const values = decoded.reduce((all, columns) => all.concat(columns[0].map((t, i) => columns.map((c) => c[i]))), []);
    if (values.length !== lines.length) fail('the chunk files hold ' + values.length + ' lines, vantrix.coo ' + lines.length);
    const differ = values.filter((v, i) => !lines[i] || v.some((x, c) => {
      const y = lines[i][c];
      if (x == null || y == null) return x !== y;
      return c === 5 ? Math.abs((((x - y) % 360) + 540) % 360 - 180) > 1e-6 : Math.abs(x - y) > 1e-6;
    }));
    if (differ.length) fail(differ.length + ' lines of the chunk files differ from vantrix.coo, the first ' + JSON.stringify(differ[0]));
    await page.locator('#lead').screenshot({ path: option('--zoom-window') });
    console.log(JSON.stringify({ zoomWindowLines: expected, drawn: drawn.map(([id, points, label]) => [id, points.length, label]) }));
  }

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  if (preview) {
    // The header, the lead panels and the navigation quality (docs/report.png): the panels
    // between them are hidden while the picture is taken.
    const [top, bottom] = await page.evaluate(() => {
      const first = document.querySelector('header'), last = document.getElementById('panel-height');
      const quality = document.getElementById('panel-quality');
      const shown = ['panel-track', 'panel-height', 'panel-quality'];
      window.hiddenForPreview = quality ? [...document.querySelectorAll('section.panel')]
        .filter((e) => !shown.includes(e.id)).map((e) => [e, e.style.display]) : [];
      for (const [e] of window.hiddenForPreview) e.style.display = 'none';
      const end = quality || last;
      return first && end ? [first.getBoundingClientRect().top + window.scrollY,
        end.getBoundingClientRect().bottom + window.scrollY + 8] : [0, 900];
    });
    await settle(page);
    await page.screenshot({ path: preview, fullPage: true, clip: { x: 0, y: top, width: 1280, height: bottom - top } });
    await page.evaluate(() => { for (const [e, display] of window.hiddenForPreview) e.style.display = display; });
    await settle(page);
  }
  if (option('--desktop', null)) {
    await page.setViewportSize({ width: 1920, height: 1080 });
    await settle(page);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: option('--desktop'), fullPage: false });
  }
  if (requests.length) fail('requests leaving the page: ' + requests.join(' '));
  if (errors.length) fail('script errors: ' + errors.join(' | '));

  // A phone: nothing wider than its 390 pixels, every chart inside the screen.
  const phone = await openOffline(browser, reportPath, { width: 390, height: 844 });
  const widths = await phone.page.evaluate(() => ({
    page: document.documentElement.scrollWidth,
    // What scrolls inside a box of its own (a long table) is not cut; its box must fit.
    wide: Array.from(document.querySelectorAll('section, canvas, table, pre, .u-legend, aside, details'))
      .filter((e) => !(e.parentElement && e.parentElement.closest('.scroll, pre')))
      .filter((e) => e.getBoundingClientRect().right > 390.5 && e.getClientRects().length)
      .map((e) => (e.id || e.tagName) + ':' + Math.round(e.getBoundingClientRect().right)),
  }));
  if (widths.page > 390 || widths.wide.length) fail('wider than a 390-pixel phone: ' + JSON.stringify(widths));
  if (option('--phone', null)) await phone.page.screenshot({ path: option('--phone'), fullPage: true });
  if (phone.errors.length) fail('script errors on the phone: ' + phone.errors.join(' | '));

  // Print on A4 (186 mm of 96-dpi pixels wide, 273 mm high): every panel within the paper's width
  // and short enough for one page, so that none is cut.
  const paper = await openOffline(browser, reportPath, { width: 703, height: 1031 });
  await paper.page.emulateMedia({ media: 'print' });
  const tooBig = await paper.page.evaluate(() => Array.from(document.querySelectorAll('section.panel, #lead-aside'))
    .map((e) => [e.id, Math.round(e.getBoundingClientRect().width), Math.round(e.getBoundingClientRect().height),
      Math.max(0, ...Array.from(e.querySelectorAll('canvas')).map((c) => Math.round(c.getBoundingClientRect().right - e.getBoundingClientRect().left)))])
    .filter(([, w, h, c]) => w > 703 || h > 1031 || c > 703));
  if (tooBig.length) fail('panels that do not fit an A4 page: ' + JSON.stringify(tooBig));
  if (option('--pdf', null)) await paper.page.pdf({ path: option('--pdf'), format: 'A4' });

  console.log(JSON.stringify({ panels, summaryRows: rows.length, requests: requests.length, errors: errors.length }));
} finally {
  await browser.close();
}
