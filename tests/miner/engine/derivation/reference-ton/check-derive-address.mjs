// Feeds phrases through tools/derive-address (every kernel this machine runs) and compares each
// answer with TON's own libraries. Exits non-zero on the first disagreement.
//   node check-derive-address.mjs PATH/TO/derive-address
import { mnemonicNew, mnemonicToPrivateKey, mnemonicValidate, mnemonicWordList } from '@ton/crypto';
import { WalletContractV5R1 } from '@ton/ton';
import { spawnSync } from 'node:child_process';
import { randomInt } from 'node:crypto';

const tool = process.argv[2];
const phrases = [];
for (let i = 0; i < 4; i++) phrases.push(await mnemonicNew(24));
for (let i = 0; i < 12; i++) {
  phrases.push(Array.from({ length: 24 }, () => mnemonicWordList[randomInt(mnemonicWordList.length)]));
}

const expected = [];
for (const words of phrases) {
  if (!(await mnemonicValidate(words))) {
    expected.push('fail');
    continue;
  }
  const keys = await mnemonicToPrivateKey(words);
  const wallet = WalletContractV5R1.create({ workchain: 0, publicKey: keys.publicKey });
  expected.push('pass ' + wallet.address.toString({ urlSafe: true, bounceable: false, testOnly: false }));
}

const input = phrases.map((w) => w.join(' ')).join('\n') + '\n';
let failures = 0;
let kernelsRun = 0;
for (const kernel of ['avx512', 'avx2', 'portable']) {
  const run = spawnSync(tool, ['--kernel', kernel], { input, encoding: 'utf8' });
  if (run.status === 3) {
    console.log(`${kernel}: not supported here, skipped`);
    continue;
  }
  if (run.status !== 0) {
    console.error(`${kernel}: derive-address exited with ${run.status}: ${run.stderr}`);
    process.exit(1);
  }
  kernelsRun++;
  const lines = run.stdout.trimEnd().split('\n');
  if (lines.length !== expected.length) {
    console.error(`${kernel}: ${lines.length} answers for ${expected.length} phrases`);
    process.exit(1);
  }
  lines.forEach((line, i) => {
    if (line !== expected[i]) {
      failures++;
      console.error(`${kernel}: phrase ${i}: got "${line}", TON libraries say "${expected[i]}"`);
    }
  });
  console.log(`${kernel}: ${lines.length} phrases compared`);
}
if (kernelsRun === 0 || failures > 0) process.exit(1);
console.log(`every answer agrees with the TON libraries (${kernelsRun} kernels)`);
