-- What the shipped sample template has beyond the catalogue defaults of UTemplate001.sql.

-- Boxes kept inside the sheet's 210 mm (X + L), so the editor shows no warning for them.
UPDATE Textfields SET Width = '150' WHERE Element = 'DSp2';
UPDATE Textfields SET Width = '90' WHERE Element = 'DMResults';
UPDATE Textfields SET Width = '75' WHERE Element = 'DTFooterR';

-- A team or a runner without a first name still gets a name: an empty value drops only its
-- placeholder from "[Vorname] [Name]".
CREATE TABLE TemplateExtras (Element TEXT, Key TEXT, Value TEXT);
INSERT INTO TemplateExtras VALUES ('DSp0', 'LeerePlatzhalter', 'Platzhalter');
