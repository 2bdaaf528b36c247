// Loads glTF files with three.js's GLTFLoader in headless Chromium and reports what it finds:
// per file one JSON line with the node and mesh counts, the node names and the bounding box
// (metres, glTF axes), and a screenshot of the scene saved beside the report.
//
//   node render.mjs OUT_DIR FILE.glb...
//
// Chromium is taken from $CHROMIUM, else the first of chromium, chromium-browser,
// google-chrome on PATH. The files are served from 127.0.0.1 only, for the one run.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const [outDir, ...files] = process.argv.slice(2);
if (!outDir || files.length === 0) {
    console.error('usage: node render.mjs OUT_DIR FILE.glb...');
    process.exit(2);
}
mkdirSync(outDir, { recursive: true });

function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
        if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
    }
    throw new Error('no Chromium found (install the chromium package or set CHROMIUM)');
}

const page_html = `<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;background:#ffffff}canvas{display:block}</style>
<script type="importmap">{"imports":{"three":"/three/build/three.module.js",
"three/addons/":"/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setSize(800, 600);
renderer.setClearColor(0xffffff);
document.body.appendChild(renderer.domElement);
window.inspect = async (url) => {
    const gltf = await new GLTFLoader().loadAsync(url);
    const root = gltf.scene;
    root.updateMatrixWorld(true);
    let nodes = 0, meshes = 0, triangles = 0;
    const names = [];
    // Objects made for glTF nodes, apart from the meshes three.js adds for the primitives
    // of a mesh with several.
    const isNode = (o) => {
        const a = gltf.parser.associations.get(o);
        return a !== undefined && a.nodes !== undefined;
    };
    root.traverse((o) => {
        if (o === root) return;
        if (o.isMesh) {
            meshes += 1;
            const g = o.geometry;
            triangles += (g.index ? g.index.count : g.attributes.position.count) / 3;
        }
        if (!isNode(o)) return;
        nodes += 1;
        names.push(o.userData.name !== undefined ? o.userData.name : o.name);
    });
    const box = new THREE.Box3().setFromObject(root);
    const scene = new THREE.Scene();
    scene.add(root);
    scene.add(new THREE.HemisphereLight(0xffffff, 0x444444, 2.0));
    const sun = new THREE.DirectionalLight(0xffffff, 2.0);
    sun.position.set(1, 2, 1.5);
    scene.add(sun);
    const size = box.getSize(new THREE.Vector3());
    const centre = box.getCenter(new THREE.Vector3());
    const span = Math.max(size.x, size.y, size.z) || 1;
    const camera = new THREE.PerspectiveCamera(35, 800 / 600, span / 100, span * 100);
    camera.position.set(centre.x + span * 0.55, centre.y + span * 0.9, centre.z + span * 1.1);
    camera.lookAt(centre);
    renderer.render(scene, camera);
    return { nodes, meshes, triangles, names, meshDefs: gltf.parser.json.meshes ? gltf.parser.json.meshes.length : 0,
             min: box.min.toArray(), max: box.max.toArray(),
             rootName: root.children.length ? (root.children[0].userData.name ?? root.children[0].name) : '' };
};
window.ready = true;
</script></head><body></body></html>`;

const threeDir = join(here, 'node_modules', 'three');
const server = createServer((req, res) => {
    const url = decodeURIComponent(req.url.split('?')[0]);
    let path = null;
    let type = 'application/octet-stream';
    if (url === '/' || url === '/index.html') {
        res.writeHead(200, { 'Content-Type': 'text/html' });
        res.end(page_html);
        return;
    }
    if (url.startsWith('/three/')) {
        path = resolve(threeDir, '.' + url.slice('/three'.length));
        if (!path.startsWith(threeDir + '/')) path = null;
        type = 'text/javascript';
    } else if (url.startsWith('/file/')) {
        const i = Number(url.slice('/file/'.length));
        if (Number.isInteger(i) && i >= 0 && i < files.length) path = resolve(files[i]);
        type = 'model/gltf-binary';
    }
    if (!path || !existsSync(path)) {
        res.writeHead(404);
        res.end();
        return;
    }
    res.writeHead(200, { 'Content-Type': type });
    res.end(readFileSync(path));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const port = server.address().port;

const profile = mkdtempSync(join(tmpdir(), 'slabforge-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
              `--user-data-dir=${profile}`, '--window-size=800,600'];
// The sandbox cannot start as root; everyone else keeps it.
if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');

let status = 0;
let browser = null;
try {
    browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true,
                                       userDataDir: profile, timeout: 60000 });
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const logs = [];
    page.on('console', (m) => logs.push(m.text()));
    page.on('pageerror', (e) => logs.push(String(e)));
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction('window.ready === true', { timeout: 60000 });
    for (let i = 0; i < files.length; ++i) {
        const line = { file: files[i] };
        try {
            Object.assign(line, await page.evaluate((u) => window.inspect(u), `/file/${i}`));
            const shot = join(outDir, basename(files[i]).replace(/\.glb$/i, '') + '.png');
            await page.screenshot({ path: shot });
            line.screenshot = shot;
        } catch (e) {
            line.error = String(e && e.message ? e.message : e);
            if (logs.length) line.log = logs.slice(-5);
            status = 1;
        }
        console.log(JSON.stringify(line));
    }
} catch (e) {
    console.error(String(e && e.stack ? e.stack : e));
    status = 1;
} finally {
    if (browser) await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
