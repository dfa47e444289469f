// Evaluated in the page once its scripts ran: the document as the reader sees
// it, written as HTML that shows the same from a file without running code.
// Its value is {html, url}: the markup and the address the document stands at
// now (a client router may have moved it), against which its links read.
//
// - <script> elements are left out (data blocks too: nothing reads them
//   without code), and so are links that only fetch code ahead (module
//   preloads) and on* attributes; javascript: addresses become inert ones
//   ("#", or about:blank for a frame).
// - Form controls keep what they hold now: an input's value and checkedness,
//   a textarea's text, a select's chosen options (a password is not written).
// - An open shadow root becomes a declarative one (<template
//   shadowrootmode="open">) with its adopted style sheets as <style>.
// - A canvas becomes an <img> of its picture, with its attributes and size.
// - A <style> filled through the style sheet API (its text empty) gets its
//   rules written out; the document's adopted style sheets join the head.
// - A picture or source at a blob: address (made by code, gone with the
//   page) is written as a data: address of the same bytes.
// - Every charset declaration gives way to one <meta charset="utf-8">: the
//   result is handed over as UTF-8.
(async () => {
  const HTML_NS = 'http://www.w3.org/1999/xhtml';
  const VOID = new Set(['area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr', 'img',
                        'input', 'keygen', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
  const RAW_TEXT = new Set(['style', 'xmp', 'iframe', 'noembed', 'noframes', 'plaintext', 'noscript']);
  // Attributes whose value is an address a click or a load would follow.
  const ADDRESS_ATTRIBUTES = new Set(['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'poster']);
  // Input types whose value is what the page shows or sends; a password is
  // the reader's secret and a file cannot be set from markup.
  const VALUE_LEFT_ALONE = new Set(['password', 'file']);

  // The bytes behind every blob: address the document's elements name, as
  // data: addresses, read before the walk (reading a blob waits).
  const asDataAddress = (blob) => new Promise((done) => {
    const reader = new FileReader();
    reader.onload = () => done(reader.result);
    reader.onerror = () => done(null);
    reader.readAsDataURL(blob);
  });
  const blobData = new Map();
  for (const element of document.querySelectorAll('[src^="blob:"], [poster^="blob:"], [href^="blob:"]')) {
    for (const name of ['src', 'poster', 'href']) {
      const value = element.getAttribute(name);
      if (!value || !value.startsWith('blob:') || blobData.has(value)) continue;
      try {
        blobData.set(value, await asDataAddress(await (await fetch(value)).blob()));
      } catch (e) {
        blobData.set(value, null);  // revoked already: left as it is
      }
    }
  }

  const escapeText = (text) => text.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;')
                                   .replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const escapeAttribute = (text) => text.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;')
                                        .replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

  const isHtml = (element) => element.namespaceURI === HTML_NS;
  const nameOf = (element) => (isHtml(element) ? element.localName : element.tagName);

  // javascript: as a browser reads it: tabs and line breaks removed, leading
  // controls and spaces trimmed, the scheme in any case.
  const isScriptAddress = (value) =>
    /^javascript:/i.test(value.replace(/[\t\n\r]/g, '').replace(/^[\u0000-\u0020]+/, ''));

  const rulesText = (sheet) => {
    try {
      return Array.from(sheet.cssRules, (rule) => rule.cssText).join('\n');
    } catch (e) {
      return '';  // another origin's rules cannot be read
    }
  };
  // CSS as the text of a <style>: a "</style" in it (inside a string, where
  // code may have put it) would end the element, and "\/" reads as "/" in CSS.
  const styleText = (css) => css.replace(/<\/(style)/gi, '<\\/$1');
  const adoptedStyles = (owner) =>
    Array.from(owner.adoptedStyleSheets || [], (sheet) => '<style>' + styleText(rulesText(sheet)) + '</style>').join('');

  // A link that only fetches code ahead (a module preload, a script preload
  // or prefetch): with the scripts gone it names nothing the copy runs.
  const isCodePreload = (element) => {
    if (nameOf(element) !== 'link') return false;
    const rel = (element.getAttribute('rel') || '').toLowerCase().split(/\s+/);
    const as = (element.getAttribute('as') || '').toLowerCase();
    return rel.includes('modulepreload') ||
           ((rel.includes('preload') || rel.includes('prefetch')) && (as === 'script' || as === 'worker'));
  };

  const isCharsetDeclaration = (element) =>
    nameOf(element) === 'meta' &&
    (element.hasAttribute('charset') ||
     (element.getAttribute('http-equiv') || '').toLowerCase() === 'content-type');

  // The attributes as written, with the live state of form controls in place
  // of the markup's defaults.
  const attributesOf = (element) => {
    const name = nameOf(element);
    const attributes = new Map();
    for (const attribute of element.attributes) {
      const key = attribute.name;
      if (/^on/i.test(key)) continue;
      let value = attribute.value;
      if (ADDRESS_ATTRIBUTES.has(key.toLowerCase()) && isScriptAddress(value)) {
        value = name === 'iframe' || name === 'frame' ? 'about:blank' : '#';
      }
      if (blobData.get(value)) value = blobData.get(value);
      attributes.set(key, value);
    }
    if (name === 'input' && isHtml(element)) {
      const type = (element.type || '').toLowerCase();
      if (type === 'checkbox' || type === 'radio') {
        if (element.checked) attributes.set('checked', ''); else attributes.delete('checked');
      } else if (!VALUE_LEFT_ALONE.has(type)) {
        attributes.set('value', element.value);
      }
    }
    if (name === 'option' && isHtml(element)) {
      if (element.selected) attributes.set('selected', ''); else attributes.delete('selected');
    }
    return attributes;
  };

  const startTag = (name, attributes) => {
    let tag = '<' + name;
    for (const [key, value] of attributes) tag += ' ' + key + '="' + escapeAttribute(value) + '"';
    return tag + '>';
  };

  // A canvas as the picture it holds; one whose pixels may not be read
  // (drawn from another origin) stays an empty canvas.
  const canvasAsImage = (canvas) => {
    let picture;
    try {
      picture = canvas.toDataURL('image/png');
    } catch (e) {
      return null;
    }
    const attributes = attributesOf(canvas);
    attributes.set('width', String(canvas.width));
    attributes.set('height', String(canvas.height));
    attributes.set('src', picture);
    return startTag('img', attributes);
  };

  const shadowRootTemplate = (root) => {
    let tag = '<template shadowrootmode="open"';
    if (root.delegatesFocus) tag += ' shadowrootdelegatesfocus=""';
    if (root.clonable) tag += ' shadowrootclonable=""';
    if (root.serializable) tag += ' shadowrootserializable=""';
    return tag + '>' + adoptedStyles(root) + childrenOf(root, false) + '</template>';
  };

  const childrenOf = (parent, rawText) => {
    let html = '';
    for (let child = parent.firstChild; child; child = child.nextSibling) html += nodeText(child, rawText);
    return html;
  };

  const elementText = (element) => {
    const name = nameOf(element);
    if (name === 'script' || name === 'SCRIPT') return '';
    if (isCharsetDeclaration(element) || isCodePreload(element)) return '';
    if (name === 'canvas' && isHtml(element)) {
      const image = canvasAsImage(element);
      if (image !== null) return image;
    }
    let html = startTag(name, attributesOf(element));
    if (name === 'head' && isHtml(element)) html += '<meta charset="utf-8">';
    if (isHtml(element) && VOID.has(name)) return html;
    if (element.shadowRoot) html += shadowRootTemplate(element.shadowRoot);
    if (name === 'template' && isHtml(element)) {
      html += childrenOf(element.content, false);
    } else if (name === 'textarea' && isHtml(element)) {
      // A line break just after the start tag is dropped when read back.
      html += (element.value.startsWith('\n') ? '\n' : '') + escapeText(element.value);
    } else if (name === 'style' && isHtml(element)) {
      const filledByCode = element.textContent.trim() === '' && element.sheet;
      html += styleText(filledByCode ? rulesText(element.sheet) : element.textContent);
    } else {
      html += childrenOf(element, isHtml(element) && RAW_TEXT.has(name));
    }
    if (name === 'head' && isHtml(element)) html += adoptedStyles(document);
    return html + '</' + name + '>';
  };

  const doctypeText = (doctype) => {
    let html = '<!DOCTYPE ' + doctype.name;
    if (doctype.publicId) html += ' PUBLIC "' + doctype.publicId + '"';
    if (doctype.systemId) html += (doctype.publicId ? '' : ' SYSTEM') + ' "' + doctype.systemId + '"';
    return html + '>';
  };

  function nodeText(node, rawText) {
    switch (node.nodeType) {
      case Node.ELEMENT_NODE: return elementText(node);
      case Node.TEXT_NODE: return rawText ? node.data : escapeText(node.data);
      case Node.COMMENT_NODE: return '<!--' + node.data + '-->';
      case Node.DOCUMENT_TYPE_NODE: return doctypeText(node) + '\n';
      default: return '';
    }
  }

  return {html: childrenOf(document, false), url: document.URL};
})()
