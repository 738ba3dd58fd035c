// Debian's Go implementation of age, as an independent check of the vault's age layer.
//
//	age-interop decrypt <passphrase hex> < age file > plaintext
//	age-interop encrypt <passphrase hex> <work factor> < plaintext > age file
package main

import (
	"encoding/hex"
	"fmt"
	"io"
	"os"
	"strconv"

	"filippo.io/age"
)

func fail(err error) {
	fmt.Fprintln(os.Stderr, "age-interop:", err)
	os.Exit(1)
}

func main() {
	if len(os.Args) < 3 {
		fail(fmt.Errorf("usage: age-interop decrypt|encrypt <passphrase hex> [work factor]"))
	}
	passphrase, err := hex.DecodeString(os.Args[2])
	if err != nil {
		fail(err)
	}
	switch os.Args[1] {
	case "decrypt":
		identity, err := age.NewScryptIdentity(string(passphrase))
		if err != nil {
			fail(err)
		}
		r, err := age.Decrypt(os.Stdin, identity)
		if err != nil {
			fail(err)
		}
		if _, err := io.Copy(os.Stdout, r); err != nil {
			fail(err)
		}
	case "encrypt":
		recipient, err := age.NewScryptRecipient(string(passphrase))
		if err != nil {
			fail(err)
		}
		if len(os.Args) > 3 {
			wf, err := strconv.Atoi(os.Args[3])
			if err != nil {
				fail(err)
			}
			recipient.SetWorkFactor(wf)
		}
		w, err := age.Encrypt(os.Stdout, recipient)
		if err != nil {
			fail(err)
		}
		if _, err := io.Copy(w, os.Stdin); err != nil {
			fail(err)
		}
		if err := w.Close(); err != nil {
			fail(err)
		}
	default:
		fail(fmt.Errorf("unknown command %q", os.Args[1]))
	}
}
