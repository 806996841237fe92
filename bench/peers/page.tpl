<!DOCTYPE html>
<html>
<head>
<meta charset="windows-1252">
<title>Albums</title>
</head>
<body>
<h1>Albums</h1>
{{#ALBUM}}<h2>{{ARTIST:h}} &ndash; {{TITLE:h}}</h2>
<p class="about">{{GENRE:h}}, {{YEAR:h}} &middot; <a href="{{PLAYLIST:h}}">playlist</a></p>
<ol>
{{#TRACK}}<li><a href="{{PATH:h}}">{{NAME:h}}</a></li>
{{/TRACK}}</ol>
{{/ALBUM}}</body>
</html>
