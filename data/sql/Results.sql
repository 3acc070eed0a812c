-- Sample results: two races of a club's autumn run, with German letters in names and clubs, a
-- runner without a club and places that sort as numbers (2 before 10). WbTitel and Strecke
-- are added by the program when it first opens the file.
CREATE TABLE RaceRecords (
  RaceID    VARCHAR(20),
  AthleteID VARCHAR(20),
  Name      VARCHAR(60),
  Vorname   VARCHAR(60),
  Verein    VARCHAR(80),
  Lauf      VARCHAR(60),
  AK        VARCHAR(10),
  Leistung  VARCHAR(20),
  Platz     VARCHAR(10),
  AKPlatz   VARCHAR(10),
  Wettkampf VARCHAR(80),
  Ort       VARCHAR(60),
  Datum     VARCHAR(10),
  TagDD     VARCHAR(2),
  JahrYY    VARCHAR(2)
);
INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES
 ('R01', 'A0101', 'Brandt',     'Jonas',    'LG Lindenhain',          '10 km Hauptlauf', 'M35', '0:36:12', '1',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0102', 'Özdemir',    'Selin',    'TSV Grünwald',           '10 km Hauptlauf', 'W30', '0:38:45', '2',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0103', 'Weißmüller', 'Jürgen',   'Laufgruppe Mühlbach',    '10 km Hauptlauf', 'M50', '0:41:03', '3',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0104', 'Hoffmann',   'Katrin',   'LG Lindenhain',          '10 km Hauptlauf', 'W45', '0:43:30', '4',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0105', 'Schäfer',    'Lukas',    'SV Eintracht Felsberg',  '10 km Hauptlauf', 'M35', '0:44:58', '5',  '2', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0106', 'Krüger',     'Anna',     'TSV Grünwald',           '10 km Hauptlauf', 'W30', '0:47:21', '6',  '2', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R01', 'A0107', 'Neumann',    'Thomas',   '',                       '10 km Hauptlauf', 'M50', '0:52:40', '7',  '2', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R02', 'A0201', 'Lehmann',    'Marie',    'LG Lindenhain',          '5 km Volkslauf',  'W20', '0:19:55', '1',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R02', 'A0202', 'Yılmaz',     'Deniz',    'Laufgruppe Mühlbach',    '5 km Volkslauf',  'M20', '0:20:31', '2',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R02', 'A0203', 'Fuchs',      'Greta',    'SV Eintracht Felsberg',  '5 km Volkslauf',  'W60', '0:27:14', '3',  '1', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R02', 'A0204', 'Meier',      'Paul',     'TSV Grünwald',           '5 km Volkslauf',  'M20', '0:28:02', '4',  '2', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026'),
 ('R02', 'A0205', 'Groß',       'Sophie',   'LG Lindenhain',          '5 km Volkslauf',  'W20', '0:31:47', '10', '2', 'Lindenhainer Herbstlauf', 'Lindenhain', '18.10.2026');
