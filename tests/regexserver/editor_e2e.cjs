// Draws the worked example (start of line, the text ab, end of line, joined by
// arrows) with the editor page in Debian's Chromium, generates the pattern and
// prints a JSON report: the pattern shown, the drawing posted, and every URL
// the page asked for.
//   node editor_e2e.cjs http://127.0.0.1:PORT/ SCREENSHOT.png
const { chromium } = require('playwright-core');

(async () => {
  const [url, shot] = process.argv.slice(2);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  const report = { requests: [], errors: [] };
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
    page.on('request', (r) => report.requests.push(r.url()));
    page.on('pageerror', (e) => report.errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') report.errors.push(m.text()); });
    page.on('request', (r) => { if (r.url().endsWith('/get_regex')) report.posted = r.postData(); });
    await page.goto(url, { waitUntil: 'load' });

    const node = (id) => page.locator(`g.x6-node[data-cell-id="${id}"]`);
    const lastNodeId = () => page.evaluate(() => {
      const all = document.querySelectorAll('g.x6-node');
      return all[all.length - 1].getAttribute('data-cell-id');
    });
    await page.click('#palette button[data-type="Caret"]');
    const caret = await lastNodeId();
    await page.click('#palette button[data-type="String"]');
    const text = await lastNodeId();
    await page.fill('#box-text', 'ab');
    await page.click('#palette button[data-type="Dollar"]');
    const dollar = await lastNodeId();

    // select the three boxes in the order of the arrows, then connect them
    const area = await page.locator('#canvas').boundingBox();
    const blank = () => page.mouse.click(area.x + area.width - 20, area.y + area.height - 20);
    // On a busy machine a click can land before the page has taken the one
    // before it, and the boxes stay unconnected: select again until the two
    // arrows stand.
    const edges = () => page.evaluate(() => document.querySelectorAll('g.x6-edge').length);
    for (let attempt = 0; attempt < 5 && (await edges()) < 2; ++attempt) {
      await blank();
      await node(caret).click();
      await node(text).click({ modifiers: ['Control'] });
      await node(dollar).click({ modifiers: ['Control'] });
      await page.click('#btn-connect');
      await page.waitForFunction(() => document.querySelectorAll('g.x6-edge').length >= 2, null, { timeout: 3000 })
        .catch(() => {});
    }
    await page.click('#btn-generate');
    await page.waitForFunction(() => {
      const r = document.getElementById('result');
      return r.textContent && !r.textContent.endsWith('...') && !r.textContent.endsWith('……');
    });
    report.shown = await page.textContent('#result');
    report.resultClass = await page.getAttribute('#result', 'class');
    await blank();  // nothing selected in the picture
    if (shot) await page.screenshot({ path: shot });
  } catch (e) {
    report.errors.push(String(e && e.stack || e));
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(report) + '\n');
})();
