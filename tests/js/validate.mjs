// The Khronos glTF validator over every file named on the command line. Prints one JSON line
// per file: its name, the numbers of errors, warnings, infos and hints, and the first issues.
// Exits 1 when any file has an error or a warning.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require('gltf-validator');

let failed = false;
for (const file of process.argv.slice(2)) {
    const bytes = new Uint8Array(readFileSync(file));
    const report = await validator.validateBytes(bytes, {
        uri: file,
        maxIssues: 50,
        externalResourceFunction: () => Promise.reject(new Error('no external resources')),
    });
    const issues = report.issues;
    const line = {
        file,
        errors: issues.numErrors,
        warnings: issues.numWarnings,
        infos: issues.numInfos,
        hints: issues.numHints,
        generator: report.info ? report.info.generator : '',
        messages: issues.messages.slice(0, 10).map((m) => `${m.code} ${m.pointer || ''} ${m.message}`),
    };
    if (line.errors > 0 || line.warnings > 0) failed = true;
    console.log(JSON.stringify(line));
}
process.exit(failed ? 1 : 0);
