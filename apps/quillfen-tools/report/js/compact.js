// The compact number lists of the pages' data scripts (tool-support/compact_numbers.hpp):
// each number in groups of 5 bits from DIGITS, lowest first, 32 added while more groups
// follow. Anything that does not add up is an error rather than a wrong picture.
'use strict';

(function (Q) {
  const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const DIGIT_VALUE = new Int8Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; ++i) DIGIT_VALUE[DIGITS.charCodeAt(i)] = i;

  // Reads the numbers of `text` one by one; `file` names the script in the errors.
  Q.compactReader = (text, file) => {
    let at = 0;
    return {
      next() {
        let value = 0;
        let scale = 1;
        for (;;) {
          if (at >= text.length) throw new Error(file + ' ends early');
          const code = text.charCodeAt(at++);
          const digit = code < 128 ? DIGIT_VALUE[code] : -1;
          if (digit < 0) throw new Error(file + ' holds an unexpected character at ' + (at - 1));
          value += (digit & 31) * scale;
          scale *= 32;
          if (digit < 32) return value;
          if (scale > 2 ** 35) throw new Error(file + ' holds a number out of range at ' + at);
        }
      },
      atEnd: () => at === text.length,
    };
  };

  // A whole ascending list: the first number as it is, each further one as its distance
  // from the one before less one.
  Q.decodeAscending = (text, file) => {
    const reader = Q.compactReader(text, file);
    const out = [];
    while (!reader.atEnd()) {
      const value = reader.next();
      out.push(out.length === 0 ? value : out[out.length - 1] + value + 1);
    }
    return out;
  };
})(window.Quillfen);
