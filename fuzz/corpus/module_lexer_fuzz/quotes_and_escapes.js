import a from './it\'s.js';
export * from "./say\"hi\".js";
const t = import(`./tpl\${x}\x2e.js`);
const s = 'a\\b\u2028c', d = "</script><!--", e = `line\
continued`;
import('./ok.js#\
').then(function () { return '+(window.__pwned=1)+'; }); // ')
const r = /'/g.test('\''), q = a / 2 / '"';
