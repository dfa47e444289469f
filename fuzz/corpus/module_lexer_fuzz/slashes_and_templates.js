const half = total / 2, unit = "px/";
const re = /["'`]\/*[/]/gi;
if (ok) /x/.test(s);
function f() { return /"/.test(s) }
const g = (a) / b / c;
const o = { a: 1 } ;
const t = `outer ${ `inner ${ "}" + { k: `${1}` }.k } done` } end`;
obj.import("./not.js"); obj.return / 2;
// import "./commented.js"
/* import "./block.js" */
export default class extends Base { import() { return this } }
