// A program's lines with their numbers, as a list that draws only the rows
// in view: a 100 MB program holds millions of lines, and the page holds
// their bytes and where each line starts, not an element for each.
//
// A browser caps how tall an element may be, so past that height the
// scroll bar stands for the lines in proportion, not row for row.

const ROW = 20;  // px, as page.css sets .listing .row
const TALLEST = 4000000;  // px of scrolling room, well under the browsers' caps

const decoder = new TextDecoder();

export class Listing {
  // element: the scrolling box; onPick(line) when a line is chosen.
  constructor(element, onPick) {
    this.element = element;
    this.onPick = onPick;
    this.bytes = new Uint8Array(0);
    this.starts = new Uint32Array([0]);
    this.marked = new Set();
    this.selected = 0;
    this.room = document.createElement('div');
    this.room.className = 'room';
    this.rows = document.createElement('div');
    this.rows.className = 'rows';
    element.replaceChildren(this.room, this.rows);
    element.addEventListener('scroll', () => this.schedule());
    element.addEventListener('click', (event) => {
      const row = event.target.closest('.row');
      if (row) this.pick(Number(row.dataset.line), true);
    });
    element.addEventListener('keydown', (event) => this.key(event));
    new ResizeObserver(() => this.schedule()).observe(element);
  }

  get count() {
    return this.starts.length - 1;
  }

  show(bytes, starts, marked) {
    this.bytes = bytes;
    this.starts = starts;
    this.marked = marked;
    this.selected = 0;
    this.room.style.height = `${Math.min(this.count * ROW, TALLEST)}px`;
    this.element.dataset.lines = String(this.count);
    this.element.scrollTop = 0;
    this.draw();
  }

  // The first line at the top for a scroll position, and back.
  lineAt(scrollTop) {
    const view = this.element.clientHeight;
    const room = Math.min(this.count * ROW, TALLEST);
    if (this.count * ROW <= TALLEST) return Math.floor(scrollTop / ROW) + 1;
    const share = room > view ? scrollTop / (room - view) : 0;
    return Math.floor(share * Math.max(0, this.count - Math.floor(view / ROW))) + 1;
  }

  scrollFor(line) {
    const view = this.element.clientHeight;
    const room = Math.min(this.count * ROW, TALLEST);
    if (this.count * ROW <= TALLEST) return (line - 1) * ROW;
    const rows = Math.max(1, this.count - Math.floor(view / ROW));
    return ((line - 1) / rows) * (room - view);
  }

  schedule() {
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.draw();
    });
  }

  text(line) {
    const end = this.starts[line];
    let stop = end;
    if (stop > this.starts[line - 1] && this.bytes[stop - 1] === 10) --stop;
    if (stop > this.starts[line - 1] && this.bytes[stop - 1] === 13) --stop;
    // A line of megabytes shows its beginning.
    const shown = Math.min(stop, this.starts[line - 1] + 2000);
    return decoder.decode(this.bytes.subarray(this.starts[line - 1], shown)) + (shown < stop ? ' …' : '');
  }

  draw() {
    const top = this.element.scrollTop;
    const first = Math.max(1, this.lineAt(top));
    const fit = Math.ceil(this.element.clientHeight / ROW) + 1;
    const last = Math.min(this.count, first + fit);
    const width = String(this.count).length;
    const rows = [];
    for (let line = first; line <= last; ++line) {
      const row = document.createElement('div');
      row.className = 'row';
      row.dataset.line = line;
      row.setAttribute('role', 'option');
      row.id = `${this.element.id}-${line}`;
      const isSelected = line === this.selected;
      row.setAttribute('aria-selected', String(isSelected));
      if (isSelected) {
        row.classList.add('selected');
        row.tabIndex = -1;
      }
      const gutter = document.createElement('span');
      gutter.className = 'gutter';
      // Marked by a sign as well as a colour: the report names the line, or
      // it is the line chosen.
      const sign = isSelected ? '▶' : this.marked.has(line) ? '!' : ' ';
      if (this.marked.has(line)) row.classList.add('named');
      gutter.textContent = `${sign}${String(line).padStart(width)} `;
      if (this.marked.has(line)) gutter.title = 'named in the report';
      const text = document.createElement('span');
      text.textContent = this.text(line);
      row.append(gutter, text);
      rows.push(row);
    }
    // Focus on a row stays on the chosen line, or on the list.
    const hadFocus = this.rows.contains(document.activeElement);
    this.rows.replaceChildren(...rows);
    if (hadFocus) {
      const row = this.rows.querySelector('.selected');
      (row || this.element).focus({ preventScroll: true });
    }
    this.rows.style.transform = `translateY(${top}px)`;
    if (this.selected >= first && this.selected <= last) {
      this.element.setAttribute('aria-activedescendant', `${this.element.id}-${this.selected}`);
    } else {
      this.element.removeAttribute('aria-activedescendant');
    }
  }

  // Chooses a line: scrolled into view, marked, and focused when focus
  // goes with it.
  pick(line, focus, tell = true) {
    if (this.count === 0) return;
    line = Math.min(Math.max(1, line), this.count);
    this.selected = line;
    // Out of view, the line comes to a third of the way down.
    const rowsInView = Math.max(1, Math.floor(this.element.clientHeight / ROW));
    const firstShown = this.lineAt(this.element.scrollTop);
    if (line < firstShown || line >= firstShown + rowsInView) {
      this.element.scrollTop = this.scrollFor(Math.max(1, line - Math.floor(rowsInView / 3)));
    }
    this.draw();
    if (focus) {
      const row = this.rows.querySelector('.selected');
      if (row) row.focus({ preventScroll: true });
    }
    if (tell) this.onPick(line);
  }

  key(event) {
    const page = Math.max(1, Math.floor(this.element.clientHeight / ROW) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
    let line;
    if (event.key in moves) line = (this.selected || this.lineAt(this.element.scrollTop)) + moves[event.key];
    else if (event.key === 'Home') line = 1;
    else if (event.key === 'End') line = this.count;
    else return;
    event.preventDefault();
    this.pick(line, true);
  }
}
