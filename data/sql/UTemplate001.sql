-- Sample certificate template: the background picture and the ten text elements at the
-- defaults of the editor's element catalogue.
CREATE TABLE Template (
  BackgroundFile VARCHAR(255)
);
INSERT INTO Template (BackgroundFile) VALUES ('UrkundeGruen.jpg');

CREATE TABLE Textfields (
  Element       VARCHAR(20),
  Visible       VARCHAR(1),
  Inhalt        VARCHAR(255),
  PosX          VARCHAR(10),
  PosY          VARCHAR(10),
  Width         VARCHAR(10),
  FontName      VARCHAR(64),
  FontSize      VARCHAR(10),
  Fett          VARCHAR(1),
  Kursiv        VARCHAR(1),
  Unterstrichen VARCHAR(1),
  Zentriert     VARCHAR(1),
  Farbe         VARCHAR(12)
);
INSERT INTO Textfields VALUES ('DTUrkunde',  'Y', 'Urkunde',                     '0',   '60',  '210', 'Arial', '96', 'Y', 'Y', 'N', 'Y', '6790488');
INSERT INTO Textfields VALUES ('DTEvent',    'Y', '[Wettkampf]',                 '0',   '108', '210', 'Arial', '42', 'Y', 'Y', 'N', 'Y', '6790488');
INSERT INTO Textfields VALUES ('DTSubEvent', 'Y', '[Lauf]',                      '0',   '128', '210', 'Arial', '36', 'Y', 'Y', 'N', 'Y', '0');
INSERT INTO Textfields VALUES ('DSp0',       'Y', '[Vorname] [Name]',            '0',   '156', '210', 'Arial', '28', 'Y', 'Y', 'N', 'Y', '0');
INSERT INTO Textfields VALUES ('DSp1',       'Y', '[Verein]',                    '0',   '168', '210', 'Arial', '22', 'N', 'Y', 'N', 'Y', '0');
INSERT INTO Textfields VALUES ('DSp2',       'Y', '[Leistung]',                  '60',  '200', '210', 'Arial', '32', 'Y', 'N', 'N', 'N', '0');
INSERT INTO Textfields VALUES ('DSp3',       'Y', '[Platz]. Platz',              '60',  '178', '50',  'Arial', '28', 'Y', 'Y', 'N', 'Y', '0');
INSERT INTO Textfields VALUES ('DMResults',  'Y', '(AK [AK]: [AKPlatz]. Platz)', '120', '181', '210', 'Arial', '16', 'N', 'N', 'N', 'N', '0');
INSERT INTO Textfields VALUES ('DTFooterL',  'Y', 'LG Lindenhain 1978 e.V.',     '10',  '287', '90',  'Arial', '16', 'N', 'Y', 'N', 'N', '0');
INSERT INTO Textfields VALUES ('DTFooterR',  'Y', '[Datum]',                     '135', '282', '120', 'Arial', '28', 'Y', 'N', 'N', 'N', '0');
