#!/bin/sh
# Makes the certificates of the tests' local TLS servers into the folder $1, fresh for every build:
#   ca.pem                 an authority of the tests' own, trusted only by the tests that ask for it
#   server.pem/.key        127.0.0.1 and localhost, signed by that authority
#   otherhost.pem/.key     another host name, signed by that authority
#   untrusted.pem/.key     127.0.0.1 and localhost, signed by itself
#   expired.pem/.key       127.0.0.1 and localhost, signed by that authority, valid only in January 2020
# Test material only: no key made here ever leaves the build folder.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
openssl=${OPENSSL:-openssl}
key() { "$openssl" genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
leaf() { # name, subjectAltName, signer (ca, self or expired: by the authority, long ago)
    key "$1.key"
    printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' "$2" >"$1.ext"
    "$openssl" req -new -key "$1.key" -subj "/CN=Parlomat test server" -out "$1.csr"
    if [ "$3" = ca ]; then
        "$openssl" x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial "0x$("$openssl" rand -hex 8)" \
            -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    elif [ "$3" = expired ]; then
        # Only the authority's own tool sets a validity in the past; it keeps a small register of what it signed.
        rm -rf "$1.db" && mkdir "$1.db" && : >"$1.db/index.txt"
        printf '[ca]\ndefault_ca=test\n[test]\ndatabase=%s\nnew_certs_dir=%s\ndefault_md=sha256\npolicy=any\nrand_serial=yes\nunique_subject=no\n[any]\ncommonName=supplied\n' \
            "$1.db/index.txt" "$1.db" >"$1.cnf"
        "$openssl" ca -batch -config "$1.cnf" -cert ca.pem -keyfile ca.key -in "$1.csr" -notext \
            -startdate 20200101000000Z -enddate 20200201000000Z -extfile "$1.ext" -out "$1.pem" 2>/dev/null
        rm -rf "$1.db" "$1.cnf"
    else
        "$openssl" x509 -req -in "$1.csr" -signkey "$1.key" -set_serial "0x$("$openssl" rand -hex 8)" \
            -days 3650 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    fi
    rm -f "$1.csr" "$1.ext"
}
key ca.key
"$openssl" req -x509 -new -key ca.key -subj "/CN=Parlomat test authority" -days 3650 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem
leaf server "IP:127.0.0.1,DNS:localhost" ca
leaf otherhost "DNS:other.example" ca
leaf untrusted "IP:127.0.0.1,DNS:localhost" self
leaf expired "IP:127.0.0.1,DNS:localhost" expired
