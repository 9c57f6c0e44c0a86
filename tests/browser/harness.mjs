// Shared pieces of the browser checks: Debian's Chromium started headless with no network at
// all, a page opened from file:// with every request leaving the file and every script error
// recorded, and the coloured pixels drawn in each panel's canvases.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

export async function launchOffline() {
  const browserPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  return chromium.launch({
    executablePath: browserPath,
    headless: true,
    // Every host name fails to resolve and no proxy is reachable.
    args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND', '--proxy-server=127.0.0.1:9',
      '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  });
}

// Opens `file` and waits until the page script says it is ready. Returns the page and the lists
// that fill with requests leaving the file and with script errors.
export async function openOffline(browser, file, viewport = { width: 1280, height: 900 }) {
  const context = await browser.newContext({ offline: true, viewport });
  const page = await context.newPage();
  const pageUrl = pathToFileURL(resolve(file)).href;
  const requests = [];
  const errors = [];
  // The page's own detail files (report-data/ beside it) are part of it.
  const detailUrl = new URL('report-data/', pageUrl).href;
  page.on('request', (r) => {
    const url = r.url();
    if (url !== pageUrl && !url.startsWith('data:') && !url.startsWith(detailUrl)) requests.push(url);
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(pageUrl, { waitUntil: 'load' });
  await page.waitForFunction(() => window.vantrixReport && window.vantrixReport.ready, null, { timeout: 15000 });
  return { page, requests, errors };
}

// Per panel: its id (without "panel-"), kind, canvases and coloured pixels (axes and grid are
// grey, every series and mark is coloured).
export async function panelPixels(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('section.panel')).map((box) => {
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
}
