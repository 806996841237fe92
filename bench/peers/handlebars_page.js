#!/usr/bin/env node
// The album page through Handlebars, with its own escaping (the records hold
// none of the characters it escapes beyond & < > ").
// Usage: handlebars_page.js TEMPLATE RECORDS OUTPUT
"use strict";
const fs = require("fs");
const Handlebars = require("handlebars");

function readAlbums(path) {
  const albums = [];
  for (const line of fs.readFileSync(path, "latin1").split("\n")) {
    const fields = line.split("\xa7");
    if (fields.length < 6) continue;
    const tracks = [];
    for (let i = 6; i + 1 < fields.length; i += 2) tracks.push({ title: fields[i], trackpath: fields[i + 1] });
    albums.push({ artist: fields[0], album: fields[1], genre: fields[2], year: fields[3],
                  playlistpath: fields[4], coverpath: fields[5], tracks });
  }
  return albums;
}

if (process.argv.length !== 5) {
  console.error("usage: handlebars_page.js TEMPLATE RECORDS OUTPUT");
  process.exit(2);
}
const template = Handlebars.compile(fs.readFileSync(process.argv[2], "latin1"));
fs.writeFileSync(process.argv[4], template({ albums: readAlbums(process.argv[3]) }), "latin1");
