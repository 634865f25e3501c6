// The JavaScript zip library's figures on the Markdown files of an export archive: packing them at
// Deflate level 6, then unpacking the result and decoding every member as text. Prints one JSON
// line per phase (milliseconds of each run, archive size, peak resident memory so far).
// Usage: npm ci && node baseline.mjs ARCHIVE.zip [RUNS]   (ARCHIVE from bench_transfer --write-archive)
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import JSZip from 'jszip';

const [archivePath, runsArg] = process.argv.slice(2);
if (!archivePath) {
  console.error('usage: node baseline.mjs ARCHIVE.zip [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);
const peakMb = () => process.resourceUsage().maxRSS / 1024;

// The same files our export packs, manifest left out.
const source = await JSZip.loadAsync(readFileSync(archivePath));
const files = [];
for (const entry of Object.values(source.files)) {
  if (!entry.dir && entry.name.endsWith('.md')) files.push([entry.name, await entry.async('string')]);
}

async function pack() {
  const zip = new JSZip();
  for (const [name, text] of files) zip.file(name, text);
  return zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 6 } });
}

async function unpack(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  let chars = 0;
  for (const entry of Object.values(zip.files)) if (!entry.dir) chars += (await entry.async('string')).length;
  return chars;
}

async function measure(run) {
  const times = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    result = await run();
    times.push(Math.round(performance.now() - start));
  }
  return { times, result };
}

const packed = await measure(pack);
console.log(JSON.stringify({ phase: 'pack', files: files.length, ms: packed.times,
  archive_mb: +(packed.result.length / 1e6).toFixed(2), peak_rss_mb: Math.round(peakMb()) }));
const unpacked = await measure(() => unpack(packed.result));
console.log(JSON.stringify({ phase: 'unpack', files: files.length, ms: unpacked.times,
  chars: unpacked.result, peak_rss_mb: Math.round(peakMb()) }));
