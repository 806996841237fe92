// Opens the collection page rendered over tests/covers/make_collection.sh's
// collection in headless Chromium and checks what a person would see: no
// error on the console, every cover shown, every index link landing on its
// album, the search box filtering as one types, Greek and Cyrillic names as
// written, and a layout that fits a phone's width. Screenshots are kept.
// usage: node page_test.mjs PAGE.html ARTEFACT_FOLDER
import { mkdirSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [page_path, artefacts] = process.argv.slice(2);
if (!page_path || !artefacts) {
  console.error('usage: node page_test.mjs PAGE.html ARTEFACT_FOLDER');
  process.exit(2);
}
mkdirSync(artefacts, { recursive: true });

const failures = [];
let passed = 0;
function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failures.push(what);
    console.error(`FAIL: ${what}`);
  }
}

const browser = await puppeteer.launch({
  executablePath: process.env.DORVIL_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-dev-shm-usage',
         '--no-first-run', '--disable-extensions'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 720 });
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`script: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`not loaded: ${decodeURI(request.url())}`));
  await page.goto(pathToFileURL(page_path).href, { waitUntil: 'load' });

  // Every cover: brought into view (they load lazily), then loaded. The
  // collection has ten albums, one of them without any picture.
  const covers = await page.$$('img.cover');
  for (const cover of covers) {
    await cover.evaluate((image) => image.scrollIntoView());
    await page.waitForFunction((image) => image.complete, { timeout: 5000 }, cover);
  }
  const widths = await page.$$eval('img.cover', (images) => images.map((image) => image.naturalWidth));
  check(widths.length === 9, `9 cover images, found ${widths.length}`);
  check(widths.every((width) => width > 0), `every cover loads: natural widths ${widths}`);
  const placeholders = await page.$$eval('.cover.none', (tiles) => tiles.length);
  check(placeholders === 1, `one placeholder (the album without a picture), found ${placeholders}`);

  // Every link of the index lands on an album of its artist or its year.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.$eval('.index details', (details) => { details.open = true; });
  const links = await page.$$eval('.index a', (anchors) =>
    anchors.map((anchor) => ({ href: anchor.getAttribute('href'), text: anchor.textContent })));
  check(links.length >= 10, `an index of artists and years, ${links.length} links`);
  for (const [i, link] of links.entries()) {
    await page.$eval('.index details', (details) => { details.open = true; });
    await page.evaluate((n) => document.querySelectorAll('.index a')[n].click(), i);
    const landed = await page.evaluate(() => {
      const album = document.querySelector(':target');
      if (!album || !album.classList.contains('album')) return null;
      const box = album.getBoundingClientRect();
      return {
        id: '#' + album.id,
        text: album.querySelector('h2').textContent + ' ' + album.querySelector('.facts').textContent,
        inView: box.top >= 0 && box.top < window.innerHeight,
      };
    });
    check(landed && landed.id === link.href && landed.inView && landed.text.includes(link.text.trim()),
          `index link '${link.text}' (${link.href}) lands on its album: ${JSON.stringify(landed)}`);
  }

  // The search box, typed into as a person does.
  const shownAlbums = () => page.$$eval('.album', (albums) => albums.filter((album) => !album.hidden).length);
  const search = async (text) => {
    await page.$eval('#search', (box) => { box.value = ''; });
    await page.type('#search', text);
    await page.waitForFunction((typed) => document.querySelector('#search').value === typed, {}, text);
    await new Promise((resolve) => setTimeout(resolve, 100));
    return { albums: await shownAlbums(), count: await page.$eval('#shown', (shown) => shown.textContent) };
  };
  const total = await shownAlbums();
  check(total === 10, `10 albums on the page, found ${total}`);
  for (const [typed, expected] of [['Zed', 1], ['artist 2', 1], ['kino', 0], ['Кино', 1], ['ψυχη', 1],
                                   ['1999', 2], ['rain rooftops', 1], ['no such album', 0]]) {
    const result = await search(typed);
    check(result.albums === expected && result.count === String(expected),
          `search '${typed}' shows ${expected} albums: ${JSON.stringify(result)}`);
  }
  const nothingShown = await page.$eval('#nothing', (note) => !note.hidden);
  check(nothingShown, 'a search that finds nothing says so');
  await page.$eval('#search', (box) => { box.value = ''; box.dispatchEvent(new Event('input')); });
  await new Promise((resolve) => setTimeout(resolve, 100));
  check(await shownAlbums() === 10, 'an empty search shows every album again');

  // Names in other scripts, as written: the text, and the code page the
  // page declares.
  const titles = await page.$$eval('.album h2', (headings) => headings.map((h) => h.textContent));
  for (const name of ['Ψυχή Κύμα', 'Кино Группа крови', 'Salt & Pepper Live <2001>']) {
    check(titles.includes(name), `the album '${name}' as written: ${titles.join(' | ')}`);
  }
  check(await page.evaluate(() => document.characterSet) === 'UTF-8', 'the page is read as UTF-8');

  // A track's link names its file, "#", "%" and "?" included.
  const trackLink = await page.$eval('a[href*="Say"]', (anchor) => decodeURIComponent(anchor.href));
  check(trackLink.endsWith('/Salt & Pepper/Live #1 100%?/01 Say When.mp3'), `a track links to its file: ${trackLink}`);

  // The screenshot as a visitor sees the page: no album picked, the tracks
  // of two albums opened.
  await page.evaluate(() => {
    location.hash = '';
    for (const title of ['Night Songs', 'Live <2001>']) {
      const album = [...document.querySelectorAll('.album')].find((a) => a.querySelector('.title').textContent === title);
      album.querySelector('details').open = true;
    }
    window.scrollTo(0, 0);
  });
  await page.screenshot({ path: `${artefacts}/collection.png` });

  // A phone: the albums reflow into the width, nothing wider than the screen.
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true });
  await page.evaluate(() => window.scrollTo(0, 0));
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  check(overflow <= 0, `the page fits a phone's width (${overflow} pixels too wide)`);
  await page.evaluate(() => Promise.all([...document.images].filter((image) => image.complete && image.naturalWidth)
    .map((image) => image.decode().catch(() => {}))));
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.screenshot({ path: `${artefacts}/collection-phone.png` });

  check(problems.length === 0, `no errors in the browser: ${problems.join('; ')}`);
} finally {
  await browser.close();
}
console.log(`screenshots: ${artefacts}/collection.png, ${artefacts}/collection-phone.png`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
