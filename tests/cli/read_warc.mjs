// Reads a WARC file with the npm package warcio and prints one JSON line per
// record: its WARC fields, whether its block and payload digests hold (taken
// here, independently of the writer), the HTTP status warcio parsed, and the
// block's first line, the block and its payload as hex.
//
//   node read_warc.mjs NPM_FOLDER FILE.warc[.gz]
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [npmFolder, warcPath] = process.argv.slice(2);
const { WARCParser } = await import(path.join(npmFolder, "node_modules/warcio/dist/index.js"));

const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
function base32(bytes) {
  let bits = 0, value = 0, out = "";
  for (const byte of bytes) {
    value = (value << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31];
  return out;
}
const sha1 = (bytes) => "sha1:" + base32(crypto.createHash("sha1").update(bytes).digest());

function indexOfHeadEnd(block) {
  for (let i = 0; i + 3 < block.length; ++i) {
    if (block[i] === 13 && block[i + 1] === 10 && block[i + 2] === 13 && block[i + 3] === 10) return i + 4;
  }
  return -1;
}

// The raw blocks first: digests and bytes.
const records = [];
for await (const record of new WARCParser(fs.createReadStream(warcPath), { parseHttp: false })) {
  const block = Buffer.from(await record.readFully(false));
  const field = (name) => record.warcHeaders.headers.get(name) ?? "";
  const isHttp = field("Content-Type").startsWith("application/http");
  const headEnd = isHttp ? indexOfHeadEnd(block) : -1;
  const payload = headEnd >= 0 ? block.subarray(headEnd) : block;
  const lineEnd = block.indexOf("\r\n");
  records.push({
    version: record.warcHeaders.protocol,
    type: record.warcType,
    id: field("WARC-Record-ID"),
    date: field("WARC-Date"),
    uri: record.warcTargetURI ?? "",
    concurrentTo: field("WARC-Concurrent-To"),
    ip: field("WARC-IP-Address"),
    contentType: field("Content-Type"),
    length: Number(field("Content-Length")),
    blockBytes: block.length,
    blockDigestHolds: !field("WARC-Block-Digest") || field("WARC-Block-Digest") === sha1(block),
    payloadDigestHolds: !field("WARC-Payload-Digest") || field("WARC-Payload-Digest") === sha1(payload),
    hasDigests: field("WARC-Block-Digest") !== "" && field("WARC-Payload-Digest") !== "",
    firstLine: (lineEnd >= 0 ? block.subarray(0, lineEnd) : block).toString("latin1"),
    blockHex: block.toString("hex"),
    payloadHex: payload.toString("hex"),
  });
}

// Then as a reader of the archive sees the HTTP messages in it.
let index = 0;
for await (const record of new WARCParser(fs.createReadStream(warcPath))) {
  records[index].status = record.httpHeaders?.statusCode ?? 0;
  ++index;
}

for (const record of records) console.log(JSON.stringify(record));
