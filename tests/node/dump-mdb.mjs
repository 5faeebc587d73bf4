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
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const file = process.argv[2];
if (!file) {
  console.error("usage: node dump-mdb.mjs FILE.mdb");
  process.exit(2);
}
const reader = new MDBReader(readFileSync(file));
const out = { tables: [] };
for (const name of reader.getTableNames()) {
  const table = reader.getTable(name);
  const columns = table.getColumns().map((c) =>
    c.type === "numeric"
      ? { name: c.name, type: c.type, size: c.size, precision: c.precision, scale: c.scale }
      : { name: c.name, type: c.type, size: c.size },
  );
  const rows = table.getData().map((row) =>
    columns.map((c) => {
      const v = row[c.name];
      if (v instanceof Date) return { date: v.getTime() };
      return v;
    }),
  );
  out.tables.push({ name, rowCount: table.rowCount, columns, rows });
}
process.stdout.write(JSON.stringify(out));
