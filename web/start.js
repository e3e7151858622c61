// The start fields, read as ncabs reads the answers to its prompts: a sign,
// digits with at most one point, and an exponent; without a point the
// number counts thousandths of the unit (50 is 0.050, 1e3 is 1). The reading
// is shown beside each field as it is typed.

const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$/;

// The value of an answer, or null where it is no number ncabs reads.
export function startValue(text) {
  if (!NUMBER.test(text)) return null;
  const value = Number(text.replace(/[dD]/, 'e'));
  if (!Number.isFinite(value)) return null;
  return text.includes('.') ? value : value / 1000;
}

function shown(value) {
  const text = value.toFixed(6).replace(/0{1,3}$/, '');
  return text.replace(/(\.\d{3}\d*?)0+$/, '$1');
}

// Shows each field's reading and returns what stops a run, or '' when the
// start can be given: three numbers, or none.
export function startProblem(fields) {
  let problem = '';
  let empty = 0;
  for (const field of fields) {
    const text = field.value.trim();
    const reading = document.getElementById(`${field.id}-reading`);
    if (text === '') {
      ++empty;
      reading.textContent = '';
      field.removeAttribute('aria-invalid');
      continue;
    }
    const value = startValue(text);
    const label = field.labels[0].textContent;
    if (value === null) {
      reading.textContent = 'no number';
      field.setAttribute('aria-invalid', 'true');
      if (!problem) {
        problem = `${label} "${text}" is no number ncabs reads: digits with at most one point, an optional sign ` +
          'and exponent.';
      }
      continue;
    }
    field.removeAttribute('aria-invalid');
    reading.textContent = `= ${shown(value)}${text.includes('.') ? '' : ' (no point: thousandths)'}`;
  }
  if (!problem && empty > 0 && empty < fields.length) {
    problem = 'Give all three of Start X, Y and Z, or leave all three empty.';
    for (const field of fields) if (field.value.trim() === '') field.setAttribute('aria-invalid', 'true');
  }
  return problem;
}
