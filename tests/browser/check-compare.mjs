// Opens a vantrix-compare page (--html) in Debian's Chromium (headless, networking off) and
// fails on any request leaving the file, any script error, a difference panel with nothing
// drawn, panels other than those expected, or a files table whose results differ from those
// vantrix-compare gave in its --json answer.
//
//   node check-compare.mjs PAGE_HTML ANSWER_JSON --panels id,id,... [--screenshot PNG]
import { readFileSync } from 'node:fs';
import { fail, launchOffline, openOffline, panelPixels } from './harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const expectedPanels = option('--panels', '').split(',').filter(Boolean);
const screenshot = option('--screenshot', null);
const answer = JSON.parse(readFileSync(args[1], 'utf8'));

const browser = await launchOffline();
try {
  const { page, requests, errors } = await openOffline(browser, args[0]);
  const panels = await panelPixels(page);
  const ids = panels.map((p) => p.id);
  if (JSON.stringify(ids) !== JSON.stringify(expectedPanels)) fail('panels ' + ids.join(',') + ', expected ' + expectedPanels.join(','));
  for (const p of panels) {
    if (p.canvases === 0 || p.coloured < 20) fail('panel ' + p.id + ' is blank (' + p.coloured + ' coloured pixels)');
  }
  // Each difference in its column's unit: the largest drawn is --json's largest difference, the
  // axis says the unit, and the note counts the lines in words ("1 line differs").
  const data = await page.evaluate(() => JSON.parse(document.getElementById('vantrix-data').textContent));
  for (const panel of data.panels) {
    const file = answer.files.find((f) => panel.id.startsWith(f.name.replace(/^vantrix\./, '').replace(/\.vel$/, '') + '-'));
    const column = file && file.columns.find((c) => panel.id.endsWith('-' + c.name));
    if (!column) { fail('panel ' + panel.id + ' matches no column of --json'); continue; }
    const largest = Math.max(...panel.series[0].values.filter((v) => v != null).map(Math.abs));
    if (Math.abs(largest - Math.abs(column.largest_difference)) > 1e-12) {
      fail('panel ' + panel.id + ' draws ' + largest + ' at most, --json says ' + column.largest_difference);
    }
    if (panel.yLabel !== (column.unit || 'difference')) fail('panel ' + panel.id + ' axis ' + JSON.stringify(panel.yLabel));
    const count = column.differing === 1 ? '1 line differs' : column.differing + ' lines differ';
    if (!panel.note.startsWith(count)) fail('panel ' + panel.id + ' note ' + JSON.stringify(panel.note) + ', expected ' + count);
  }
  const rows = await page.evaluate(() => Array.from(document.querySelectorAll('#comparison tr')).slice(1).map((tr) =>
    Array.from(tr.querySelectorAll('td')).map((td) => td.textContent)));
  const shown = rows.map((r) => [r[0], r[1], r[4]]);
  const expected = answer.files.map((f) => [f.name, f.verdict, f.differing_lines === undefined ? '' : String(f.differing_lines)]);
  if (JSON.stringify(shown) !== JSON.stringify(expected)) fail('files table ' + JSON.stringify(shown) + ', --json has ' + JSON.stringify(expected));
  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  if (requests.length) fail('requests leaving the file: ' + requests.join(' '));
  if (errors.length) fail('script errors: ' + errors.join(' | '));
  console.log(JSON.stringify({ panels, rows: rows.length, requests: requests.length, errors: errors.length }));
} finally {
  await browser.close();
}
