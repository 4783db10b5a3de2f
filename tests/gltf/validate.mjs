// Every .glb and .gltf file under the directories given, read by the Khronos
// glTF-Validator with its external buffers and images: the test fails on any error, and
// lists the warnings (and the infos' count) of each file in the test log.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(process.env.QUILLFEN_NPM_DIR, 'package.json'));
const validator = require('gltf-validator');

function* gltfFiles(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) yield* gltfFiles(full);
    else if (/\.(glb|gltf)$/.test(entry.name)) yield full;
  }
}

const dirs = process.argv.slice(2);
let files = 0;
let failed = 0;
for (const dir of dirs) {
  for (const file of gltfFiles(dir)) {
    ++files;
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: path.basename(file),
      maxIssues: 0,
      externalResourceFunction: (uri) =>
        new Promise((resolve, reject) => {
          fs.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri)), (error, data) =>
            error ? reject(error.toString()) : resolve(new Uint8Array(data)));
        }),
    });
    const { numErrors, numWarnings, numInfos, messages } = report.issues;
    console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos`);
    for (const message of messages) {
      if (message.severity <= 1) {
        const kind = message.severity === 0 ? 'error' : 'warning';
        console.log(`  ${kind} ${message.code} ${message.pointer ?? ''}: ${message.message}`);
      }
    }
    if (numErrors > 0) ++failed;
  }
}
console.log(`${files} files, ${failed} with errors`);
if (files === 0) {
  console.log('no glTF files found');
  process.exit(1);
}
process.exit(failed > 0 ? 1 : 0);
