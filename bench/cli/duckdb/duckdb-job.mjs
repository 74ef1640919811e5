// The bench's job in DuckDB, the column database: the durations of a file read as three DOUBLE
// columns, each row's h*3600000 + m*60000 + s*1000 truncated to an INTEGER and written to a CSV
// file, once to warm up and then RUNS times in the one process. Prints the seconds of each run
// as JSON: the query's time alone, without starting Node.js or DuckDB.
//     node duckdb-job.mjs INPUT OUTPUT csv|spaces RUNS
// csv: a header h,m,s and commas; spaces: no header, one space between the fields.
import { DuckDBInstance } from '@duckdb/node-api';

const [input, output, form, runs] = process.argv.slice(2);
const columns = "columns={'h':'DOUBLE','m':'DOUBLE','s':'DOUBLE'}";
const read = form === 'csv'
    ? `read_csv('${input}', header=true, ${columns})`
    : `read_csv('${input}', header=false, delim=' ', ${columns})`;
const job = `COPY (SELECT CAST(trunc(h*3600000 + m*60000 + s*1000) AS INTEGER) FROM ${read}) ` +
            `TO '${output}' (HEADER false)`;
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const seconds = [];
for (let run = 0; run <= Number(runs); ++run) {
    const start = performance.now();
    await connection.run(job);
    if (run > 0)
        seconds.push((performance.now() - start) / 1000);
}
console.log(JSON.stringify(seconds));
