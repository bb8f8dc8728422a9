// Parses an SWF file with swf-parser and prints it as JSON on stdout.
// Usage: node dump_swf.mjs <swf-parser folder> <file.swf>
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { join } from "node:path";

const [, , parserDir, file] = process.argv;
const { parseSwf } = await import(pathToFileURL(join(parserDir, "node_modules/swf-parser/lib/index.mjs")).href);
const { TagType } = await import(pathToFileURL(join(parserDir, "node_modules/swf-types/lib/tags/_type.mjs")).href);
const movie = parseSwf(new Uint8Array(readFileSync(file)));
// Tag kinds by name rather than the library's enum numbers.
const nameTags = (tags) => {
  for (const t of tags) {
    t.type = TagType[t.type];
    if (Array.isArray(t.tags)) nameTags(t.tags);
  }
};
nameTags(movie.tags);
const text = JSON.stringify(movie, (key, value) => {
  if (typeof value === "bigint") return Number(value);
  if (value instanceof Uint8Array) return { byteLength: value.length, hex: Buffer.from(value).toString("hex") };
  if (value instanceof Map) return Object.fromEntries(value);
  return value;
});
process.stdout.write(text);
