// The line's live page: reads the figures from the server's JSON endpoint every few seconds and
// puts them into the page without a reload. Every text from a station goes in as text, never as
// markup.
"use strict";

function pct(v) { return v === null ? "-" : v.toFixed(1) + " %"; }

function cell(tr, text, cls) {
  const td = document.createElement("td");
  td.textContent = text;
  if (cls) td.className = cls;
  tr.appendChild(td);
  return td;
}

function fill(id, rows) {
  const body = document.querySelector("#" + id + " tbody");
  body.replaceChildren(...rows);
}

function models(data) {
  const rows = [];
  for (const st of data.stations) {
    for (const m of st.models) {
      const tr = document.createElement("tr");
      tr.dataset.station = st.name;
      tr.dataset.model = m.model;
      cell(tr, st.name, "text");
      cell(tr, m.model, "text");
      for (const span of ["hour", "shift"]) {
        const c = m[span];
        cell(tr, String(c.ok), span + "-ok");
        cell(tr, String(c.ng), span + "-ng");
        cell(tr, pct(c.yield_pct), span + "-yield yield");
        cell(tr, pct(c.first_pass_pct), span + "-first-pass");
      }
      if (m.shift.yield_pct !== null && m.shift.yield_pct < data.low_yield_pct) tr.className = "low";
      rows.push(tr);
    }
  }
  fill("models", rows);
}

function failures(data) {
  fill("failures", data.failures.map(f => {
    const tr = document.createElement("tr");
    for (const k of ["start", "station", "model", "verdict", "step", "message"]) cell(tr, f[k], "text " + k);
    return tr;
  }));
}

function chart(data) {
  const most = Math.max(1, ...data.chart.map(h => h.ok + h.ng + h.other));
  const bars = data.chart.map(h => {
    const bar = document.createElement("div");
    bar.className = "bar";
    bar.dataset.hour = h.hour;
    bar.title = h.hour + ": " + h.ok + " OK, " + h.ng + " NG, " + h.other + " other";
    for (const k of ["ok", "ng", "other"]) {
      const part = document.createElement("div");
      part.className = k;
      part.style.height = (100 * h[k] / most) + "%";
      bar.appendChild(part);
    }
    const y = document.createElement("div");
    y.className = "yield";
    y.textContent = pct(h.yield_pct);
    bar.appendChild(y);
    const label = document.createElement("div");
    label.className = "label";
    label.textContent = h.hour.slice(11) + ":00";
    bar.appendChild(label);
    return bar;
  });
  document.getElementById("chart").replaceChildren(...bars);
}

let refreshMs = 5000;

async function refresh() {
  const state = document.getElementById("state");
  try {
    const r = await fetch("/api/live.json", { cache: "no-store" });
    if (!r.ok) throw new Error("status " + r.status);
    const data = await r.json();
    document.getElementById("now").textContent = data.now;
    document.getElementById("hour-start").textContent = data.hour_start;
    document.getElementById("shift-name").textContent = data.shift.name;
    document.getElementById("shift-start").textContent = data.shift.start;
    models(data);
    failures(data);
    chart(data);
    refreshMs = data.refresh_s * 1000;
    state.textContent = "updated " + data.now;
    state.className = "";
    document.body.dataset.updated = data.now;
  } catch (e) {
    state.textContent = "no figures from the server (" + e.message + "); trying again";
    state.className = "stale";
  }
  setTimeout(refresh, refreshMs);
}

refresh();
