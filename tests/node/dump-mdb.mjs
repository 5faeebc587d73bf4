// Prints every user table of a Jet file as JSON, read with mdb-reader: the
// second, independent reader the writer's tests compare against. Dates come
// out as milliseconds since 1970 (mdb-reader's own conversion), Currency and
// Decimal as their decimal text, everything else as mdb-reader returns it. A
// Decimal column comes with its precision and scale.
//
// Each table is read once: mdb-reader 3.2 turns a Replication ID to text by
// swapping its first three groups in place, in the file's own buffer, so a
// second read of the same field gives them byte-reversed.
//
//   node dump-mdb.mjs FILE.mdb > out.json
//
// With --lossless, every value comes out so that it can be compared exactly
// (the form the differential test reads):
//   null, true/false, a number (Byte ... Double; shortest text of the double),
//   a string (Text, Memo; Currency and Decimal as mdb-reader's decimal text,
//   Replication ID as its GUID text, Date/Time Extended as its text),
//   {"date": ms} (Date/Time, mdb-reader's conversion rounded to the ms;
//   {"date": "invalid"} beyond what a JavaScript Date holds),
//   {"bigint": "digits"} (Large Number), {"hex": "..."} (Binary, OLE Object),
//   {"number": "NaN" | "Infinity" | "-Infinity" | "-0"} (what JSON cannot hold),
//   {"attachments": [{"name", "type", "hex", "url"?, "timestamp"?, "flags"?}]}.
// A column carries its precision and scale where mdb-reader gives them (a
// Decimal's, in either form). A
// file mdb-reader cannot open gives {"error": message} and a table it cannot
// read {"name", "error"}, both with exit status 0; anything else that goes
// wrong ends the script with a non-zero status.
//
//   node dump-mdb.mjs --lossless FILE.mdb > out.json
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const args = process.argv.slice(2);
const lossless = args[0] === "--lossless";
const file = lossless ? args[1] : args[0];
if (!file) {
  console.error("usage: node dump-mdb.mjs [--lossless] FILE.mdb");
  process.exit(2);
}

function losslessValue(v) {
  if (v === null || v === undefined) return null;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? { date: "invalid" } : { date: v.getTime() };
  if (typeof v === "bigint") return { bigint: v.toString() };
  if (Buffer.isBuffer(v)) return { hex: v.toString("hex") };
  if (typeof v === "number") {
    if (Number.isNaN(v)) return { number: "NaN" };
    if (v === Infinity) return { number: "Infinity" };
    if (v === -Infinity) return { number: "-Infinity" };
    if (Object.is(v, -0)) return { number: "-0" };
    return v;
  }
  if (Array.isArray(v)) {
    return {
      attachments: v.map((a) => {
        const out = { name: a.name, type: a.type, hex: Buffer.from(a.data).toString("hex") };
        if (a.url !== undefined) out.url = a.url;
        if (a.timestamp !== undefined) out.timestamp = a.timestamp.getTime();
        if (a.flags !== undefined) out.flags = a.flags;
        return out;
      }),
    };
  }
  return v;
}

function plainValue(v) {
  if (v instanceof Date) return { date: v.getTime() };
  return v;
}

function dumpTable(reader, name) {
  const table = reader.getTable(name);
  const columns = table.getColumns().map((c) => {
    const column = { name: c.name, type: c.type, size: c.size };
    if (c.precision !== undefined) column.precision = c.precision;
    if (c.scale !== undefined) column.scale = c.scale;
    return column;
  });
  const value = lossless ? losslessValue : plainValue;
  const rows = table.getData().map((row) => columns.map((c) => value(row[c.name])));
  return { name, rowCount: table.rowCount, columns, rows };
}

let reader;
try {
  reader = new MDBReader(readFileSync(file));
} catch (e) {
  if (!lossless) throw e;
  process.stdout.write(JSON.stringify({ error: String(e.message) }));
  process.exit(0);
}
const out = { tables: [] };
for (const name of reader.getTableNames()) {
  if (!lossless) {
    out.tables.push(dumpTable(reader, name));
    continue;
  }
  try {
    out.tables.push(dumpTable(reader, name));
  } catch (e) {
    out.tables.push({ name, error: String(e.message) });
  }
}
process.stdout.write(JSON.stringify(out));
