// Writes a JSON albums file of N made-up albums of 12 tracks each, as
// dorvil --scan --list would: names with accents and other scripts, years
// over six decades, a cover for most albums (one of the test pictures).
// usage: node make_albums.mjs N COVER_FOLDER >albums.json
const [count, covers] = [Number(process.argv[2] || 10000), process.argv[3] || 'covers'];
const pictures = ['amber.jpg', 'rose.jpg', 'teal.png', 'violet.webp'];
const words = ['Night', 'Rain', 'Blue', 'Café', 'Lumière', 'Ψυχή', 'Кино', 'Harbour', 'Echo', 'Tide', 'Paper', 'Salt'];
const word = (i) => words[i % words.length];
const lines = [];
for (let i = 0; i < count; i++) {
  const artist = `${word(i * 7)} ${word(i * 3 + 1)} ${Math.floor(i / 3)}`;
  const album = `${word(i)} ${word(i * 5 + 2)} ${i}`;
  const folder = `music/${artist}/${album}`;
  const tracks = [];
  for (let t = 1; t <= 12; t++) {
    tracks.push({ title: `${word(i + t)} ${word(t * 11)} ${t}`, trackpath: `${folder}/${String(t).padStart(2, '0')}.flac`,
                  artist: t === 5 ? `${artist} feat. ${word(t)}` : artist, tracknumber: String(t),
                  duration: String(180 + ((i * t) % 120)) });
  }
  lines.push(JSON.stringify({ artist, album, genre: ['Jazz', 'Rock', 'Folk', 'Ambient'][i % 4],
                              year: String(1960 + (i % 60)), playlistpath: '',
                              coverpath: i % 10 === 9 ? '' : `${covers}/${pictures[i % pictures.length]}`,
                              folder, tracks }));
}
process.stdout.write(`{"albums": [\n${lines.join(',\n')}\n]}\n`);
