// A TON wallet for tests: a V5R1 wallet on a fixed test key that approves ton_proof requests the way
// a real wallet does. It signs with TweetNaCl, independently of the service's check. Plain
// Uint8Array copies, because TweetNaCl refuses byte arrays of another realm (a DOM test's).
import nacl from 'tweetnacl';
import { beginCell, storeStateInit } from '@ton/core';
import { WalletContractV5R1 } from '@ton/ton';
import { proofMessage, signedDigest } from './tonProof.mjs';

export const TEST_WALLET_SEED = 'c0ffee00000000000000000000000000000000000000000000000000000000a1';

export function createTestWallet(seedHex = TEST_WALLET_SEED) {
  const keys = nacl.sign.keyPair.fromSeed(Uint8Array.from(Buffer.from(seedHex, 'hex')));
  const publicKey = Buffer.from(keys.publicKey);
  const contract = WalletContractV5R1.create({ workchain: 0, publicKey });
  const walletStateInit = beginCell().store(storeStateInit(contract.init)).endCell().toBoc().toString('base64');
  const address = contract.address;
  return {
    publicKey: publicKey.toString('hex'),
    rawAddress: address.toRawString(),
    friendlyAddress: address.toString({ bounceable: false, urlSafe: true }),
    walletStateInit,
    /** The wallet as TON Connect reports it after approving a login with this payload. */
    approve(payload, domain, timestamp = Math.floor(Date.now() / 1000)) {
      const digest = signedDigest(proofMessage(address, domain, timestamp, payload));
      const signature = Buffer.from(nacl.sign.detached(Uint8Array.from(digest), keys.secretKey)).toString('base64');
      return {
        account: { address: address.toRawString(), chain: '-239', publicKey: publicKey.toString('hex'), walletStateInit },
        connectItems: {
          tonProof: {
            name: 'ton_proof',
            proof: { timestamp, domain: { lengthBytes: Buffer.byteLength(domain, 'utf8'), value: domain }, payload, signature },
          },
        },
      };
    },
  };
}
