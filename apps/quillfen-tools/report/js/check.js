// The check of the world (report-check.js, format 1): its findings by rule, each with the
// sentence that says why it was made and links to the landblocks and surfaces that lead
// to its record, and for a duplicate group its copies' thumbnails side by side; the
// records discovery skipped, which the Warnings view lists; and which surfaces no
// landblock reaches, which the gallery shows behind its filter.
'use strict';

(function (Q) {
  const C = window.quillfenCheck;
  Q.checkData = C && C.format_version === 1 ? C : null;
  const K = Q.checkData ? Q.checkData.check : null;

  const FIRST_ROWS = 200;   // rows of a rule drawn before "Show all"
  const FIRST_LINKS = 12;   // landblock links of a finding before "and N more"

  const unreached = new Set(K ? K.unreached_surfaces : []);
  Q.unreachedCount = unreached.size;
  Q.isUnreached = (surface) => unreached.has(surface);

  // A surface's gallery link; one no landblock reaches opens behind the gallery's filter.
  Q.gallerySurfaceHash = (id) => {
    const surface = Q.findSurface(id);
    if (surface >= 0 && Q.isUnreached(surface)) return Q.makeHash('gallery', null, { reach: 'none', surface: Q.hex(id, 8) });
    return Q.surfaceHash(id);
  };

  function keyLinks(keys) {
    const list = Q.el('ul', { class: 'links' });
    for (const key of keys.slice(0, FIRST_LINKS)) {
      list.append(Q.el('li', {}, Q.el('a', { href: Q.landblockHash(key) }, Q.keyText(key))));
    }
    if (keys.length > FIRST_LINKS) list.append(Q.el('li', { class: 'hint' }, `and ${Q.count(keys.length - FIRST_LINKS)} more`));
    return list;
  }

  function surfaceLinks(ids) {
    const list = Q.el('ul', { class: 'links' });
    for (const id of ids.slice(0, FIRST_LINKS)) {
      list.append(Q.el('li', {}, Q.el('a', { href: Q.gallerySurfaceHash(id) }, Q.surfaceText(id))));
    }
    if (ids.length > FIRST_LINKS) list.append(Q.el('li', { class: 'hint' }, `and ${Q.count(ids.length - FIRST_LINKS)} more`));
    return list;
  }

  // The records discovery could not read, for the Warnings view; null when there are none.
  Q.skippedSection = () => {
    const skipped = Q.checkData ? Q.checkData.skipped : [];
    if (skipped.length === 0) return null;
    return Q.el('section', { class: 'group skipped' },
      Q.el('h3', {}, `Records skipped by discovery (${Q.count(skipped.length)})`),
      Q.el('p', { class: 'summary' }, 'Discovery could not read these records, so the surfaces they lead to are ' +
        'missing from the landblocks that use them.'),
      Q.el('table', { class: 'failures' },
        Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}, 'Record'), Q.el('th', {}, 'Type'), Q.el('th', {}, 'Reason'),
          Q.el('th', {}, 'Landblocks'))),
        Q.el('tbody', {}, skipped.map((record) => Q.el('tr', { 'data-record': Q.hex(record.id, 8) },
          Q.el('td', { class: 'mono' }, Q.surfaceText(record.id)),
          Q.el('td', {}, record.type),
          Q.el('td', { class: 'reason' }, record.reason),
          Q.el('td', {}, keyLinks(record.landblocks)))))));
  };

  // A duplicate group's copies side by side: each id with the thumbnail of a surface that
  // draws it, when the report has one.
  function groupThumbs(finding) {
    return Q.el('div', { class: 'duplicate-thumbs' }, finding.group.map((id, n) => {
      const surface = finding.group_surfaces[n] ? Q.findSurface(finding.group_surfaces[n]) : -1;
      const caption = Q.el('span', { class: 'card-id' }, Q.surfaceText(id));
      if (surface < 0 || Q.report.surfaces.category[surface] < 0) {
        return Q.el('span', { class: 'card', 'data-copy': Q.hex(id, 8) }, caption);
      }
      return Q.el('a', { class: 'card', href: Q.gallerySurfaceHash(Q.report.surfaces.id[surface]), 'data-copy': Q.hex(id, 8) },
        Q.thumb(surface, 1), caption);
    }));
  }

  function findingRow(finding) {
    const surfaces = finding.surfaces.length === 0 && finding.type === 'Surface' ? [finding.id] : finding.surfaces;
    return Q.el('tr', { 'data-record': Q.hex(finding.id, 8), 'data-severity': finding.severity },
      Q.el('td', { class: `severity severity-${finding.severity}` }, finding.severity),
      Q.el('td', { class: 'mono' }, Q.surfaceText(finding.id)),
      Q.el('td', {}, finding.type),
      Q.el('td', { class: 'finding-text' }, finding.text, finding.group ? groupThumbs(finding) : ''),
      Q.el('td', {}, finding.landblocks.length > 0 ? keyLinks(finding.landblocks) : Q.el('span', { class: 'hint' }, 'none')),
      Q.el('td', {}, surfaces.length > 0 ? surfaceLinks(surfaces) : ''));
  }

  function ruleSection(rule, findings) {
    const body = Q.el('tbody', {}, findings.slice(0, FIRST_ROWS).map(findingRow));
    const section = Q.el('section', { class: 'group', 'data-rule': rule },
      Q.el('h3', { id: `rule-${rule}` }, `${rule} (${Q.count(findings.length)})`),
      Q.el('table', { class: 'failures findings' },
        Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}, 'Severity'), Q.el('th', {}, 'Record'), Q.el('th', {}, 'Type'),
          Q.el('th', {}, 'Finding'), Q.el('th', {}, 'Landblocks'), Q.el('th', {}, 'Surfaces'))),
        body));
    if (findings.length > FIRST_ROWS) {
      const more = Q.el('button', { type: 'button', class: 'button' }, `Show all ${Q.count(findings.length)}`);
      more.addEventListener('click', () => {
        body.append(...findings.slice(FIRST_ROWS).map(findingRow));
        more.remove();
      });
      section.append(more);
    }
    return section;
  }

  const count = document.getElementById('check-count');
  if (count && K) count.textContent = K.severities.error > 0 ? Q.count(K.severities.error) : '';

  Q.views.check = {
    create(root) {
      root.append(Q.el('h2', {}, 'Check'));
      Q.setState(root, 'check', 'ready');
      if (!Q.checkData) {
        root.append(Q.el('p', { class: 'error' },
          'report-check.js is missing or could not be read: write the report again with quillfen-world-audit --html.'));
        return {};
      }
      if (!K) {
        root.append(Q.el('p', {}, 'This report was written without a check. Run quillfen-world-audit with --check ' +
          'and --html to see which records are broken, which references point nowhere and what no landblock reaches.'));
        return {};
      }
      const checked = Object.values(K.records_checked).reduce((sum, n) => sum + n, 0);
      root.append(Q.el('p', { class: 'summary' },
        `${Q.count(checked)} records checked, reach followed from ${Q.count(K.landblock_count)} landblocks: ` +
        `${Q.count(K.severities.error)} errors, ${Q.count(K.severities.warning)} warnings, ` +
        `${Q.count(K.severities.info)} info.`));
      root.append(Q.el('ul', { class: 'rule-counts' }, Object.entries(K.counts).map(([rule, n]) =>
        Q.el('li', { 'data-rule': rule }, n > 0 ? Q.el('a', { href: `#check`, 'data-target': `rule-${rule}` }, rule) : rule,
          `: ${Q.count(n)}`))));
      root.addEventListener('click', (event) => {
        const link = event.target.closest('a[data-target]');
        if (!link) return;
        event.preventDefault();
        document.getElementById(link.dataset.target).scrollIntoView();
      });
      if (K.findings.length === 0) {
        root.append(Q.el('p', {}, 'No findings: every record decodes, every reference holds and every record is reached.'));
        return {};
      }
      if (Q.unreachedCount > 0) {
        root.append(Q.el('p', {}, Q.el('a', { href: Q.makeHash('gallery', null, { reach: 'none' }) },
          `See the ${Q.count(Q.unreachedCount)} surfaces no landblock reaches in the gallery`)));
      }
      const byRule = new Map();
      for (const finding of K.findings) {
        if (!byRule.has(finding.rule)) byRule.set(finding.rule, []);
        byRule.get(finding.rule).push(finding);
      }
      // Duplicate groups come with what they waste, the most first.
      for (const findings of byRule.values()) {
        if (findings[0].group) findings.sort((a, b) => b.wasted_bytes - a.wasted_bytes || a.id - b.id);
      }
      for (const [rule, findings] of byRule) root.append(ruleSection(rule, findings));
      return {};
    },
  };
})(window.Quillfen);
