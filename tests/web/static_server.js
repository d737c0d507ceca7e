// A plain static file server for the tests: files from one folder, no special headers (the page
// must work from any static host). For a browser whose driver cannot run a script in a page before
// the page's own (WebKit's WebDriver), a page asked for with ?before=N gets the script registered
// as N first in its <head>.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves `folder` on 127.0.0.1 at a free port; resolves to {url, requests, before(source), close()}.
// `requests` lists the paths asked for, in order.
export async function serve(folder) {
  // One spelling of the folder (no trailing separator), so that the check below holds for any.
  const root = resolve(folder);
  const scripts = [];
  const requests = [];
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://host');
    const path = decodeURIComponent(url.pathname);
    requests.push(path);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      let body = await readFile(file);
      const before = scripts[Number(url.searchParams.get('before'))];
      if (before !== undefined && extname(file) === '.html') {
        body = body.toString('utf8').replace('<head>', `<head><script>${before}</script>`);
      }
      response.writeHead(200, {'content-type': types[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    // The query that asks for a page with `source` run before its own scripts.
    before: (source) => `?before=${scripts.push(source) - 1}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
