// Opens a vantrix-report page in Debian's Chromium (headless, networking off) and fails on any
// request leaving the file, any script error, a panel canvas with nothing drawn, or a summary
// table that does not show the console's numbers.
//
//   node check-report.mjs REPORT_HTML CONSOLE_TXT --panels id,id,... --events N [--screenshot PNG]
//                         [--preview PNG]
//
// CONSOLE_TXT "-" means the run had no console: the page must say the summary is unknown.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

const args = process.argv.slice(2);
const reportPath = resolve(args[0]);
const consolePath = args[1];
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const expectedPanels = option('--panels', '').split(',').filter(Boolean);
const expectedEvents = Number(option('--events', '0'));
const screenshot = option('--screenshot', null);
const preview = option('--preview', null); // a smaller picture: some of the panels

// The console's summary numbers, read here independently of vantrix-report: every value in the
// six summary lines, in order (the labels' own digits "6,8,16,17,29" left out).
function consoleSummaryValues(text) {
  const lines = text.split(/\r?\n/);
  const start = lines.lastIndexOf('');
  let at = -1;
  for (let i = lines.length - 1; i >= 0; i--) {
    if (lines[i] === '' && (lines[i + 1] || '').startsWith(' Date: ')) { at = i; break; }
  }
  if (at < 0) throw new Error('no summary in ' + consolePath + ' (' + start + ')');
  const values = [];
  for (const line of lines.slice(at + 1, at + 7)) {
    const body = line.replace('subadr 6,8,16,17,29:', '');
    for (const m of body.matchAll(/-?NaN|-?Inf|\*+|-?\d*\.\d+|-?\d+/g)) values.push(m[0]);
  }
  return values;
}

const browserPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
  executablePath: browserPath,
  headless: true,
  // No network at all: every host name fails to resolve and no proxy is reachable.
  args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND', '--proxy-server=127.0.0.1:9',
    '--disable-background-networking', '--disable-component-update', '--no-first-run'],
});
try {
  const context = await browser.newContext({ offline: true, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const pageUrl = pathToFileURL(reportPath).href;
  const requests = [];
  page.on('request', (r) => { if (r.url() !== pageUrl && !r.url().startsWith('data:')) requests.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });

  await page.goto(pageUrl, { waitUntil: 'load' });
  await page.waitForFunction(() => window.vantrixReport && window.vantrixReport.ready, null, { timeout: 15000 });

  // Coloured pixels per panel canvas: axes and grid are grey, every series and mark is coloured.
  const panels = await page.evaluate(() => Array.from(document.querySelectorAll('section.panel')).map((box) => {
    let coloured = 0;
    for (const canvas of box.querySelectorAll('canvas')) {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) {
        const max = Math.max(data[i], data[i + 1], data[i + 2]), min = Math.min(data[i], data[i + 1], data[i + 2]);
        if (data[i + 3] > 128 && max - min > 60) coloured++;
      }
    }
    return { id: box.id.replace(/^panel-/, ''), kind: box.dataset.kind, coloured, canvases: box.querySelectorAll('canvas').length };
  }));
  const ids = panels.map((p) => p.id);
  if (JSON.stringify(ids) !== JSON.stringify(expectedPanels)) fail('panels ' + ids.join(',') + ', expected ' + expectedPanels.join(','));
  for (const p of panels) {
    const mayBeEmpty = p.kind === 'events' && expectedEvents === 0;
    if (!mayBeEmpty && (p.canvases === 0 || p.coloured < 20)) fail('panel ' + p.id + ' is blank (' + p.coloured + ' coloured pixels)');
    if (mayBeEmpty && p.canvases !== 0) fail('event panel draws a strip although there are no events');
  }

  // uPlot draws and tracks the cursor only over times that run forward.
  const unordered = await page.evaluate(() => JSON.parse(document.getElementById('vantrix-data').textContent)
    .panels.filter((p) => p.x && p.x.some((v, i) => i > 0 && v != null && p.x[i - 1] != null && v < p.x[i - 1]))
    .map((p) => p.id));
  if (unordered.length) fail('times run backwards in panels ' + unordered.join(','));

  // One time axis: a drag across the height panel zooms every panel to the same window, and the
  // cursor over it stands at the same time in every panel.
  const over = await page.$('#panel-height .u-over');
  if (!over) fail('no plot area in the height panel');
  else {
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
    const readout = await page.evaluate(() => document.querySelector('#panel-track .readout').textContent);
    if (!/^\d\d:\d\d:\d\d\.\d: east /.test(readout)) fail('the ground track does not follow the cursor: ' + JSON.stringify(readout));
    await page.mouse.dblclick(box.x + box.width * 0.5, box.y + box.height / 2);
  }

  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#summary tr')).map((tr) =>
    Array.from(tr.querySelectorAll('td')).map((td) => td.textContent)));
  if (consolePath === '-') {
    if (rows.length) fail('summary table without a console');
    const unknown = await page.evaluate(() => !!document.getElementById('summary-unknown'));
    if (!unknown) fail('the page does not say that the summary is unknown');
  } else {
    const expected = consoleSummaryValues(readFileSync(consolePath, 'utf8'));
    const shown = rows.map((r) => r[1]);
    if (JSON.stringify(shown) !== JSON.stringify(expected)) {
      fail('summary table shows ' + JSON.stringify(shown) + ', console has ' + JSON.stringify(expected));
    }
  }
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  if (preview) {
    const [top, bottom] = await page.evaluate(() => {
      const first = document.getElementById('panel-track'), last = document.getElementById('panel-attitude');
      return first && last ? [first.getBoundingClientRect().top + window.scrollY - 8,
        last.getBoundingClientRect().bottom + window.scrollY + 8] : [0, 900];
    });
    await page.screenshot({ path: preview, fullPage: true, clip: { x: 0, y: top, width: 1280, height: bottom - top } });
  }
  if (requests.length) fail('requests leaving the file: ' + requests.join(' '));
  if (errors.length) fail('script errors: ' + errors.join(' | '));
  console.log(JSON.stringify({ panels, summaryRows: rows.length, requests: requests.length, errors: errors.length }));
} finally {
  await browser.close();
}
