// Reference vectors from TON's own libraries: one JSON object a line.
//   node vectors.mjs PASSING FAILING
// PASSING phrases pass the basic-seed check (made by mnemonicNew); FAILING ones are random
// 24-word phrases from the same list that fail it.
import { mnemonicNew, mnemonicToPrivateKey, mnemonicValidate, mnemonicWordList } from '@ton/crypto';
import { WalletContractV5R1 } from '@ton/ton';
import { randomInt } from 'node:crypto';

const [passing, failing] = process.argv.slice(2).map(Number);

async function describe(words) {
  const basic = await mnemonicValidate(words);
  const out = { phrase: words.join(' '), basic };
  if (basic) {
    const keys = await mnemonicToPrivateKey(words);
    const wallet = WalletContractV5R1.create({ workchain: 0, publicKey: keys.publicKey });
    const data = wallet.init.data.beginParse();
    out.signatureAllowed = data.loadBit();
    out.seqno = data.loadUint(32);
    out.walletId = data.loadUint(32);
    out.secretSeed = keys.secretKey.subarray(0, 32).toString('hex');
    out.publicKey = keys.publicKey.toString('hex');
    out.address = wallet.address.toString({ urlSafe: true, bounceable: false, testOnly: false });
  }
  return out;
}

for (let i = 0; i < passing; i++) {
  console.log(JSON.stringify(await describe(await mnemonicNew(24))));
}
for (let made = 0; made < failing; ) {
  const words = Array.from({ length: 24 }, () => mnemonicWordList[randomInt(mnemonicWordList.length)]);
  const d = await describe(words);
  if (d.basic) continue;
  console.log(JSON.stringify(d));
  made++;
}
