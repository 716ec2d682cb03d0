/*
 * Holds the browser side of the spectator as one string: markup, style and a script that draws a
 * match from above on a canvas. The script asks for the map once and opens the event stream
 * whether or not that worked, falling back to a half size of 600 and no obstacles. Each event then
 * passes through onState, which fills in missing items from the state before, draws the canvas,
 * rebuilds the side panel and leaves the state in window.valkorState and the hidden state element.
 * The controls only post requests, so play and pause changes its label when a later state reports
 * it.
 */
#include "spectator_page.h"

namespace valkor {

// The header's extern declaration gives this const pointer external linkage, so the include must
// stay. The raw string ends at the first closing parenthesis followed by VALKORPAGE and a quote,
// which the page must not contain. World z grows upwards and canvas y downwards, so toCanvas flips
// it: with half size 600 on 820 pixels, (0, 0) lands at (410, 410) and (600, 600) at (820, 0). Yaw
// 0 points up, 90 right. An empty items list clears the marks; an absent one keeps them. The
// characters, kills, placings and airDrops arrays must be present, or onState throws and the
// status reads "bad state".
const char* const kSpectatorPage = R"VALKORPAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'self' data:">
<title>Valkor spectator</title>
<style>
  body { margin: 0; background: #1d2127; color: #e8e8e8; font: 14px sans-serif; display: flex; }
  #map { background: #3b4a35; margin: 12px; border: 1px solid #555; }
  #side { margin: 12px; width: 320px; }
  h2 { font-size: 15px; margin: 14px 0 4px; color: #bcd; }
  .big { font-size: 22px; }
  table { border-collapse: collapse; width: 100%; }
  td { padding: 1px 4px; border-bottom: 1px solid #333; }
  ul { list-style: none; padding: 0; margin: 0; }
  #controls { display: none; margin-top: 8px; }
  #controls input[type=range] { width: 100%; }
  #state { display: none; }
  #status { color: #9a9; }
</style>
</head>
<body>
<canvas id="map" width="820" height="820"></canvas>
<div id="side">
  <div id="status">connecting…</div>
  <div><span class="big" id="alive">–</span> alive · phase <span id="phase">–</span> · <span id="timer">–</span></div>
  <div id="controls">
    <button id="play">pause</button>
    <select id="speed"><option>0.5</option><option selected>1</option><option>2</option><option>4</option><option>8</option></select>
    <input id="slider" type="range" min="0" max="1" value="0">
    <div id="frame"></div>
  </div>
  <h2>Kills</h2><ul id="kills"></ul>
  <h2>Placings</h2><table id="placings"></table>
  <h2>Air drops</h2><ul id="drops"></ul>
</div>
<pre id="state"></pre>
<script>
"use strict";
const canvas = document.getElementById("map");
const ctx = canvas.getContext("2d");
let map = { halfSize: 600, obstacles: [] };
let last = null;
const teamColours = ["#4fc3f7", "#ef5350", "#66bb6a", "#ffca28", "#ab47bc", "#26a69a", "#ff7043", "#8d6e63"];

function toCanvas(x, z) {
  const s = canvas.width / (2 * map.halfSize);
  return [(x + map.halfSize) * s, (map.halfSize - z) * s];
}
function scale(d) { return d * canvas.width / (2 * map.halfSize); }
function text(el, t) { el.textContent = t; }

function circle(c, stroke, dash) {
  if (!c) return;
  const [x, y] = toCanvas(c.x, c.z);
  ctx.save();
  ctx.setLineDash(dash);
  ctx.strokeStyle = stroke;
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.arc(x, y, scale(c.r), 0, 2 * Math.PI);
  ctx.stroke();
  ctx.restore();
}

function marks(list, colour, size) {
  for (const m of list || []) {
    const [x, y] = toCanvas(m.x, m.z);
    ctx.fillStyle = colour;
    ctx.fillRect(x - size / 2, y - size / 2, size, size);
  }
}

// Draws the state and returns how many characters it drew.
function draw(s) {
  ctx.fillStyle = "#3b4a35";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = "#8a8f96";
  for (const o of map.obstacles) {
    const [x, y] = toCanvas(o.x - o.w / 2, o.z + o.d / 2);
    ctx.fillRect(x, y, Math.max(2, scale(o.w)), Math.max(2, scale(o.d)));
  }
  circle(s.current, "#ffffff", []);
  circle(s.next, "#64b5f6", [8, 6]);
  marks(s.items, "#e0c060", 4);
  marks(s.airDrops, "#ff9800", 10);
  marks(s.explosions, "#ff5722", 14);
  ctx.strokeStyle = "#ffeb3b";
  for (const t of s.shots || []) {
    if (t.tx === undefined) continue;
    const [x0, y0] = toCanvas(t.x, t.z), [x1, y1] = toCanvas(t.tx, t.tz);
    ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
  }
  if (s.plane) {
    const [x, y] = toCanvas(s.plane.x, s.plane.z);
    const a = s.plane.yaw * Math.PI / 180;
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(a);
    ctx.fillStyle = "#eeeeee";
    ctx.beginPath(); ctx.moveTo(0, -12); ctx.lineTo(8, 10); ctx.lineTo(-8, 10); ctx.closePath(); ctx.fill();
    ctx.restore();
  }
  let drawn = 0;
  ctx.font = "11px sans-serif";
  for (const c of s.characters) {
    if (!c.alive) continue;
    const [x, y] = toCanvas(c.x, c.z);
    const a = c.yaw * Math.PI / 180;
    ctx.fillStyle = c.bot ? "#cfd8dc" : teamColours[c.team % teamColours.length];
    ctx.beginPath(); ctx.arc(x, y, 5, 0, 2 * Math.PI); ctx.fill();
    ctx.strokeStyle = "#000000";
    ctx.beginPath(); ctx.moveTo(x, y); ctx.lineTo(x + 10 * Math.sin(a), y - 10 * Math.cos(a)); ctx.stroke();
    if (c.local) {
      ctx.strokeStyle = "#ffeb3b"; ctx.lineWidth = 2;
      ctx.beginPath(); ctx.arc(x, y, 9, 0, 2 * Math.PI); ctx.stroke();
      ctx.lineWidth = 1;
    }
    ctx.fillStyle = "#ffffff";
    ctx.fillText(c.name, x + 8, y - 6);
    drawn++;
  }
  return drawn;
}

function side(s) {
  text(document.getElementById("alive"), String(s.alive));
  text(document.getElementById("phase"), String(s.phase));
  text(document.getElementById("timer"), s.phaseSeconds > 0 ? Math.ceil(s.phaseSeconds) + " s to close" : "closing");
  const kills = document.getElementById("kills");
  kills.replaceChildren();
  for (const k of s.kills) {
    const li = document.createElement("li");
    li.textContent = (k.killer ? k.killer : "the zone") + " → " + k.victim;
    kills.appendChild(li);
  }
  const table = document.getElementById("placings");
  table.replaceChildren();
  if (s.winner !== null) {
    const tr = table.insertRow();
    tr.insertCell().textContent = "1";
    tr.insertCell().textContent = s.winner === "" ? "no winner" : s.winner;
  }
  for (const p of s.placings) {
    const tr = table.insertRow();
    tr.insertCell().textContent = String(p.rank);
    tr.insertCell().textContent = p.name;
    tr.insertCell().textContent = p.time.toFixed(1) + " s";
  }
  const drops = document.getElementById("drops");
  drops.replaceChildren();
  for (const d of s.airDrops) {
    const li = document.createElement("li");
    li.textContent = d.kind + " at " + Math.round(d.x) + ", " + Math.round(d.z);
    drops.appendChild(li);
  }
  if (s.replay) {
    document.getElementById("controls").style.display = "block";
    const slider = document.getElementById("slider");
    slider.max = String(s.replay.frames);
    if (!slider.matches(":active")) slider.value = String(s.replay.frame);
    text(document.getElementById("play"), s.replay.paused ? "play" : "pause");
    text(document.getElementById("frame"), "frame " + s.replay.frame + " of " + s.replay.frames);
  }
}

function control(query) {
  fetch("/control?" + query, { method: "POST", headers: { "X-Valkor-Control": "1" } }).catch(() => {});
}
document.getElementById("play").addEventListener("click", () => {
  control("paused=" + (last && last.replay && !last.replay.paused ? "1" : "0"));
});
document.getElementById("speed").addEventListener("change", (e) => control("speed=" + encodeURIComponent(e.target.value)));
document.getElementById("slider").addEventListener("change", (e) => control("seek=" + encodeURIComponent(e.target.value)));

function onState(s) {
  // World items come only when they changed: a state without them keeps the ones shown.
  if (s.items === undefined) s.items = last && last.items ? last.items : [];
  last = s;
  const drawn = draw(s);
  side(s);
  s.drawnCharacters = drawn;
  window.valkorState = s;
  text(document.getElementById("state"), JSON.stringify(s));
  text(document.getElementById("status"), s.scene + " · " + s.time.toFixed(1) + " s");
}

fetch("/map").then((r) => r.json()).then((m) => { map = m; }).catch(() => {}).finally(() => {
  const source = new EventSource("/events");
  source.onmessage = (e) => {
    try { onState(JSON.parse(e.data)); } catch (err) { text(document.getElementById("status"), "bad state"); }
  };
  // Each stream ends after a few seconds and the source reconnects by itself; only a source that
  // gave up is worth saying.
  source.onerror = () => {
    if (source.readyState === EventSource.CLOSED) text(document.getElementById("status"), "the stream has ended");
  };
});
</script>
</body>
</html>
)VALKORPAGE";

}  // namespace valkor
