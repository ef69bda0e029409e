// The regex editor page: boxes for the pattern elements, boxes inside boxes,
// arrows that put boxes one after another. "Generate" posts the drawing to
// /get_regex on the same server and shows the pattern it answers.
(function () {
  'use strict';

  const english = document.documentElement.lang.startsWith('en');
  const T = english
    ? {
        text: 'Text', params: 'Parameters', inside: 'Inside', top: '(top level)', none: 'Select a box to edit it.',
        connect: 'Connect selected', remove: 'Delete', clear: 'Clear', generate: 'Generate pattern', working: 'Working...',
        failed: 'No pattern: ', unreachable: 'The service does not answer: ', copied: 'Copied', copy: 'Copy',
        needTwo: 'Select two or more boxes (Ctrl-click) in the order the arrows should run.', empty: 'The drawing is empty.',
        type: 'Type', min: 'at least', max: 'at most', neg: 'negative (1) or not (0)', gname: 'group name', start: 'from', end: 'to',
      }
    : {
        text: '文本', params: '参数', inside: '放在', top: '（顶层）', none: '选中一个方框来编辑它。',
        connect: '连接所选', remove: '删除', clear: '清空', generate: '生成正则', working: '生成中……',
        failed: '无法生成：', unreachable: '服务没有应答：', copied: '已复制', copy: '复制',
        needTwo: '请按箭头顺序选中两个以上的方框（按住 Ctrl 点击）。', empty: '画布是空的。',
        type: '类型', min: '最少', max: '最多', neg: '否定（1）或肯定（0）', gname: '组名', start: '从', end: '到',
      };

  // Every box the reader knows: its type, its name on the page, whether it
  // holds other boxes, whether it takes a text, and its parameters.
  const TYPES = [
    { group: ['文本', 'Text'], items: [
      { type: 'String', label: ['文本', 'Text'], text: true },
      { type: 'String_Group', label: ['文本组 ( )', 'Text group ( )'], text: true },
    ] },
    { group: ['位置', 'Positions'], items: [
      { type: 'Caret', label: ['^ 行首', '^ start'] },
      { type: 'Dollar', label: ['$ 行尾', '$ end'] },
      { type: 'Metab', label: ['\\b 词边界', '\\b word edge'], fixed: { empty: '()' } },
      { type: 'MetaB', label: ['\\B 非词边界', '\\B not a word edge'], fixed: { empty: '()' } },
    ] },
    { group: ['字符', 'Characters'], items: [
      { type: 'X', label: ['. 任意字符', '. any character'] },
      { type: 'Word', label: ['\\w 单词字符', '\\w word character'] },
      { type: 'NotWord', label: ['\\W 非单词字符', '\\W not a word character'] },
      { type: 'Include', label: ['[ ] 字符集', '[ ] one of'], box: true, text: true },
      { type: 'Exclude', label: ['[^ ] 排除字符集', '[^ ] none of'], box: true, text: true },
      { type: 'Seq', label: ['a-z 范围', 'a-z range'], params: ['start', 'end'] },
    ] },
    { group: ['组合', 'Combining'], items: [
      { type: 'Pattern', label: ['序列', 'Sequence'], box: true },
      { type: 'Any', label: ['| 任选其一', '| any of'], box: true },
      { type: 'Group', label: ['( ) 分组', '( ) group'], box: true, text: true },
      { type: 'NonCapture', label: ['(?: ) 非捕获组', '(?: ) plain group'], box: true, text: true },
      { type: 'MyNamedGroup', label: ['(?P<> ) 命名组', '(?P<> ) named group'], box: true, text: true, params: ['gname'] },
    ] },
    { group: ['重复', 'Repeating'], items: [
      { type: 'Repeat', label: ['{m,n} 重复', '{m,n} repeat'], box: true, text: true, params: ['min', 'max'] },
      { type: 'ZeroOrMore', label: ['* 零次或多次', '* zero or more'], box: true, text: true },
      { type: 'OneOrMore', label: ['+ 一次或多次', '+ one or more'], box: true, text: true },
      { type: 'OneOrZero', label: ['? 零次或一次', '? zero or one'], box: true, text: true },
    ] },
    { group: ['环视', 'Look-around'], items: [
      { type: 'ConsumeNext', label: ['(?<= ) 前面是', '(?<= ) preceded by'], box: true, text: true, params: ['neg'] },
      { type: 'ConsumeBack', label: ['(?= ) 后面是', '(?= ) followed by'], box: true, text: true, params: ['neg'] },
    ] },
  ];
  const lang = english ? 1 : 0;
  const byType = {};
  for (const g of TYPES) for (const it of g.items) byType[it.type] = it;

  const PORT = { r: 4, magnet: true, stroke: '#5f95ff', strokeWidth: 1, fill: '#fff', style: { visibility: 'hidden' } };
  const ports = {
    groups: Object.fromEntries(['top', 'right', 'bottom', 'left'].map((p) => [p, { position: p, attrs: { circle: PORT } }])),
    items: ['top', 'right', 'bottom', 'left'].map((p) => ({ id: p, group: p })),
  };
  const base = {
    inherit: 'rect',
    width: 120,
    height: 40,
    attrs: {
      body: { strokeWidth: 1, stroke: '#5f95ff', fill: '#eff4ff', rx: 4, ry: 4 },
      text: { fontSize: 12, fill: '#262626' },
    },
    ports,
  };
  X6.Graph.registerNode('flow-chart-rect', base, true);
  X6.Graph.registerNode('flow-chart-title-rect', {
    ...base,
    attrs: { ...base.attrs, body: { ...base.attrs.body, fill: '#fffbe6', stroke: '#d4a017' },
      text: { ...base.attrs.text, refY: 10, textVerticalAnchor: 'top' } },
  }, true);
  X6.Graph.registerNode('flow-chart-title-param-rect', {
    ...base,
    attrs: { ...base.attrs, body: { ...base.attrs.body, fill: '#f6ffed', stroke: '#52c41a' },
      text: { ...base.attrs.text, refY: 10, textVerticalAnchor: 'top' } },
  }, true);

  const canvas = document.getElementById('canvas');
  const graph = new X6.Graph({
    container: canvas,
    autoResize: true,
    grid: { size: 10, visible: true },
    mousewheel: { enabled: true, modifiers: ['ctrl', 'meta'] },
    connecting: {
      allowBlank: false,
      allowLoop: true,
      allowMulti: true,
      snap: { radius: 20 },
      connector: { name: 'rounded', args: { radius: 6 } },
      createEdge() {
        return this.createEdge({ shape: 'edge', attrs: { line: { stroke: '#8c8c8c', strokeWidth: 1.5 } }, zIndex: 1000 });
      },
    },
    embedding: {
      enabled: true,
      findParent: 'bbox',
      validate({ parent }) { return !!byType[parent.getData().type].box; },
    },
  });
  // Selected boxes are drawn with a thick border rather than covered by a
  // selection frame, so a click on a selected box still reaches the box.
  const selection = new X6.Selection({ enabled: true, multiple: true, rubberband: true, showNodeSelectionBox: false });
  graph.use(selection);
  const marked = (cell, on) => {
    if (cell.isNode()) cell.attr('body/strokeWidth', on ? 3 : 1);
    else cell.attr('line/stroke', on ? '#1d39c4' : '#8c8c8c');
  };

  // The order in which boxes were selected: the order of the arrows.
  let picked = [];
  graph.on('cell:selected', ({ cell }) => { marked(cell, true); if (cell.isNode()) picked.push(cell.id); showInspector(); });
  graph.on('cell:unselected', ({ cell }) => { marked(cell, false); picked = picked.filter((id) => id !== cell.id); showInspector(); });
  graph.on('node:mouseenter', ({ node }) => togglePorts(node, true));
  graph.on('node:mouseleave', ({ node }) => togglePorts(node, false));
  graph.on('node:embedded', ({ node }) => { const p = node.getParent(); if (p) fitParent(p); showInspector(); });

  function togglePorts(node, on) {
    for (const p of node.getPorts()) node.setPortProp(p.id, 'attrs/circle/style/visibility', on ? 'visible' : 'hidden');
  }

  function labelOf(node) {
    const d = node.getData();
    const def = byType[d.type];
    let label = def.label[lang];
    const ps = Object.entries(d.params || {}).filter(([k, v]) => !(def.fixed && k in def.fixed) && v !== '');
    if (ps.length) label += ' ' + ps.map(([k, v]) => k + '=' + v).join(' ');
    if (d.text) label = d.type === 'String' ? d.text : label + '\n' + d.text;
    return label;
  }

  function refresh(node) {
    node.attr('text/text', labelOf(node));
  }

  function fitParent(parent) {
    parent.fit({ padding: { top: 40, left: 20, right: 20, bottom: 20 } });
    const grand = parent.getParent();
    if (grand) fitParent(grand);
  }

  // The first place, row by row, where a box of this size overlaps no other.
  function freeSpot(width, height) {
    const area = graph.getGraphArea();
    const left = Math.max(40, area.x + 40), top = Math.max(40, area.y + 40);
    const right = Math.max(left + width, area.x + area.width - 40);
    const boxes = graph.getNodes().map((n) => n.getBBox().inflate(20));
    for (let y = top; ; y += 30) {
      for (let x = left; x + width <= right; x += 30) {
        const spot = new X6.Rectangle(x, y, width, height);
        if (!boxes.some((b) => b.isIntersectWithRect(spot))) return spot;
      }
      if (y > top + 5000) return new X6.Rectangle(left, y, width, height);
    }
  }

  function addBox(type) {
    const def = byType[type];
    const shape = !def.box ? 'flow-chart-rect' : def.params ? 'flow-chart-title-param-rect' : 'flow-chart-title-rect';
    const params = Object.assign({}, def.fixed || {});
    for (const p of def.params || []) params[p] = '';
    const spot = freeSpot(def.box ? 180 : 120, def.box ? 90 : 40);
    const node = graph.addNode({
      shape,
      x: spot.x,
      y: spot.y,
      width: spot.width,
      height: spot.height,
      data: { type, text: '', params },
    });
    refresh(node);
    selection.reset(node);
    return node;
  }

  function connectPicked() {
    const nodes = picked.map((id) => graph.getCellById(id)).filter((c) => c && c.isNode());
    if (nodes.length < 2) return say(T.needTwo, true);
    for (let i = 1; i < nodes.length; i++) {
      graph.addEdge({
        shape: 'edge', source: { cell: nodes[i - 1].id, port: 'right' }, target: { cell: nodes[i].id, port: 'left' },
        attrs: { line: { stroke: '#8c8c8c', strokeWidth: 1.5 } }, zIndex: 1000,
      });
    }
  }

  function removeSelected() {
    const cells = selection.getSelectedCells();
    selection.clean();
    graph.removeCells(cells);
    showInspector();
  }

  // The inspector: text, parameters and the box a box stands in.
  const inspector = document.getElementById('inspector');
  function field(labelText, value, onInput, id) {
    const row = document.createElement('label');
    row.className = 'row';
    const span = document.createElement('span');
    span.textContent = labelText;
    const input = document.createElement('input');
    input.value = value;
    if (id) input.id = id;
    input.addEventListener('input', () => onInput(input.value));
    row.append(span, input);
    return row;
  }

  function showInspector() {
    inspector.replaceChildren();
    const cells = selection.getSelectedCells().filter((c) => c.isNode());
    if (cells.length !== 1) {
      const p = document.createElement('p');
      p.className = 'hint';
      p.textContent = T.none;
      inspector.append(p);
      return;
    }
    const node = cells[0];
    const d = node.getData();
    const def = byType[d.type];
    const title = document.createElement('h3');
    title.textContent = T.type + ': ' + def.label[lang];
    inspector.append(title);
    if (def.text) {
      inspector.append(field(T.text, d.text, (v) => { node.setData({ text: v }); refresh(node); }, 'box-text'));
    }
    for (const p of def.params || []) {
      inspector.append(field(T[p] + ' (' + p + ')', d.params[p], (v) => {
        node.setData({ params: { [p]: v } });
        refresh(node);
      }, 'box-param-' + p));
    }
    const row = document.createElement('label');
    row.className = 'row';
    const span = document.createElement('span');
    span.textContent = T.inside;
    const select = document.createElement('select');
    select.id = 'box-parent';
    select.append(new Option(T.top, ''));
    for (const other of graph.getNodes()) {
      if (other === node || !byType[other.getData().type].box || isInside(other, node)) continue;
      select.append(new Option(labelOf(other).split('\n')[0] + ' · ' + other.id.slice(0, 6), other.id));
    }
    select.value = node.getParentId() || '';
    select.addEventListener('change', () => putInside(node, select.value));
    row.append(span, select);
    inspector.append(row);
  }

  function isInside(candidate, node) {
    for (let p = candidate; p; p = p.getParent()) if (p === node) return true;
    return false;
  }

  function putInside(node, parentId) {
    const old = node.getParent();
    if (old) old.unembed(node);
    if (parentId) {
      const parent = graph.getCellById(parentId);
      const inner = parent.getChildren() ? parent.getChildren().length : 0;
      const at = parent.getBBox();
      node.position(at.x + 20 + (inner % 3) * 160, at.y + 40 + Math.floor(inner / 3) * 60);
      parent.embed(node);
      fitParent(parent);
    }
    showInspector();
  }

  // The drawing as the reader reads it: boxes and arrows in the order drawn.
  function drawingJSON() {
    const cells = [];
    for (const cell of graph.getCells()) {
      if (cell.isNode()) {
        const d = cell.getData();
        const params = {};
        for (const [k, v] of Object.entries(d.params || {})) if (v !== '') params[k] = v;
        const c = { shape: cell.shape, id: cell.id };
        if (cell.getParentId()) c.parent = cell.getParentId();
        c.attrs = { regex: { type: d.type }, params, text: d.text ? { text: d.text } : {} };
        cells.push(c);
      } else if (cell.isEdge() && cell.getSourceCellId() && cell.getTargetCellId()) {
        cells.push({ shape: 'edge', source: { cell: cell.getSourceCellId() }, target: { cell: cell.getTargetCellId() } });
      }
    }
    return { cells };
  }

  const result = document.getElementById('result');
  function say(text, bad) {
    result.textContent = text;
    result.className = bad ? 'bad' : 'ok';
  }

  async function generate() {
    if (!graph.getCells().length) return say(T.empty, true);
    say(T.working, false);
    try {
      const answer = await fetch('/get_regex', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(drawingJSON()),
      });
      const body = await answer.json();
      if (body.result === 'ok') say(body.value, false);
      else say(T.failed + body.value, true);
    } catch (e) {
      say(T.unreachable + e.message, true);
    }
  }

  // The palette and the buttons.
  const palette = document.getElementById('palette');
  for (const g of TYPES) {
    const h = document.createElement('h4');
    h.textContent = g.group[lang];
    palette.append(h);
    for (const it of g.items) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = it.label[lang];
      b.dataset.type = it.type;
      b.addEventListener('click', () => addBox(it.type));
      palette.append(b);
    }
  }
  const buttons = {
    connect: connectPicked,
    remove: removeSelected,
    clear: () => { graph.clearCells(); picked = []; showInspector(); say('', false); },
    generate,
  };
  for (const [name, action] of Object.entries(buttons)) {
    const b = document.getElementById('btn-' + name);
    b.textContent = T[name];
    b.addEventListener('click', action);
  }
  const copy = document.getElementById('btn-copy');
  copy.textContent = T.copy;
  copy.addEventListener('click', async () => {
    if (result.className !== 'ok' || !result.textContent) return;
    try { await navigator.clipboard.writeText(result.textContent); copy.textContent = T.copied; } catch (e) { /* no clipboard */ }
    setTimeout(() => { copy.textContent = T.copy; }, 1200);
  });
  document.addEventListener('keydown', (e) => {
    if ((e.key === 'Delete' || e.key === 'Backspace') && e.target === document.body) removeSelected();
  });
  showInspector();
})();
