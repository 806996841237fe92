// Opens a collection page in headless Chromium and measures what a person
// waits for: the page opening (until the load event, and until the first
// screen is painted), and the search box answering (typing to the filtered
// page drawn), the first search (which reads the albums' texts) and later
// ones. Each figure is the median of ROUNDS fresh page loads.
// usage: node measure.mjs PAGE.html [ROUNDS]
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(new URL('../../tests/browser/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');
const [pagePath, rounds] = [process.argv[2], Number(process.argv[3] || 5)];

const browser = await puppeteer.launch({
  executablePath: process.env.DORVIL_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-dev-shm-usage'],
});
const figures = { open: [], painted: [], firstSearch: [], laterSearch: [], clear: [] };
try {
  for (let round = 0; round < rounds; round++) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 900 });
    const started = Date.now();
    await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load', timeout: 120000 });
    figures.open.push(Date.now() - started);
    figures.painted.push(await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      return paint ? paint.startTime : NaN;
    }));
    // Typed, filtered and drawn: two frames after the input event.
    const search = (text) => page.evaluate((typed) => new Promise((resolve) => {
      const box = document.getElementById('search');
      const start = performance.now();
      box.value = typed;
      box.dispatchEvent(new Event('input'));
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0)));
    }), text);
    figures.firstSearch.push(await search('harbour 42'));
    figures.laterSearch.push(await search('lumière'));
    figures.clear.push(await search(''));
    await page.close();
  }
} finally {
  await browser.close();
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [name, values] of Object.entries(figures)) {
  console.log(`${name.padEnd(12)} median ${median(values).toFixed(0).padStart(6)} ms   (${values.map((v) => v.toFixed(0)).join(', ')})`);
}
