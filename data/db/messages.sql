-- Message catalogue: every message number the executive raises, in language
-- 3 (English, the executive's working language) and language 1 (Norwegian,
-- written here as UTF-8 and stored as the Latin-1 bytes that the translation
-- to UTF-8 expects; demo_latin1 of demo.sql converts them).
--
-- Texts are printf formats: their conversions must match, in number and kind,
-- the arguments the raising code passes (a folder or label is %s, gigabytes a
-- double %.1f, disk state codes %d). A text raised without arguments has no
-- conversion and no percent sign at all.
-- No text contains a comma: alert sentences and disk notices carry the text
-- as one comma-separated field, unescaped.
--
-- type is the alert level shown to the operator (1 information, 2 warning,
-- 3 error); typeLogging replaces it while some sounder is logging.

BEGIN TRANSACTION;

CREATE TEMP TABLE demo_message (
    number      INTEGER PRIMARY KEY,
    type        INTEGER NOT NULL,
    typeLogging INTEGER NOT NULL,
    mess3       TEXT NOT NULL,
    mess1       TEXT NOT NULL
);

INSERT INTO demo_message(number, type, typeLogging, mess3, mess1) VALUES
    -- Removal of an echo sounder from the database (page command 484).
    (283, 1, 1,
     'Echo sounder removed from the database.',
     'Ekkoloddet er fjernet fra databasen.'),
    (284, 2, 2,
     'The echo sounder could not be removed from the database.',
     'Ekkoloddet kunne ikke fjernes fra databasen.'),

    -- Helper processes.
    (404, 3, 3,
     'Not able to start a suite process. Try to restart.',
     'Kan ikke starte en prosess i suiten. Prøv å starte på nytt.'),
    (441, 3, 3,
     'Not able to start the sound speed process.',
     'Kan ikke starte lydhastighetsprosessen.'),
    (442, 3, 3,
     'Not able to read the sound speed process parameters from the database. Try to restart.',
     'Kan ikke lese parameterne til lydhastighetsprosessen fra databasen. Prøv å starte på nytt.'),

    -- Detection of echo sounders.
    (413, 1, 1,
     'Automatic start of echo sounders is on.',
     'Automatisk start av ekkolodd er på.'),
    (414, 1, 1,
     'Automatic start of echo sounders is off.',
     'Automatisk start av ekkolodd er av.'),
    -- model name, serial number
    (588, 2, 2,
     'Echo sounder %s %d is no longer detected. Another echo sounder is made current.',
     'Ekkolodd %s %d er ikke lenger funnet. Et annet ekkolodd er valgt.'),
    (804, 2, 2,
     'A detected echo sounder does not match the name of its configured data distribution process and is ignored.',
     'Et funnet ekkolodd stemmer ikke med navnet på sin konfigurerte distribusjonsprosess og blir ignorert.'),
    (1100, 1, 1,
     'Rescanning for echo sounders.',
     'Søker etter ekkolodd på nytt.'),

    -- Echo sounder control.
    (1101, 3, 3,
     'The echo sounder did not start correctly. Check the processing unit.',
     'Ekkoloddet startet ikke riktig. Kontroller prosesseringsenheten.'),
    -- model name and serial number joined by an underscore
    (1800, 2, 3,
     'Pinging expected but the processing unit of %s is passive.',
     'Pinging er ventet men prosesseringsenheten til %s er passiv.'),
    (1801, 2, 3,
     'The processing unit of %s is pinging though pinging is off.',
     'Prosesseringsenheten til %s pinger selv om pinging er av.'),

    -- No new raw data disk when a disk switch was due.
    (834, 2, 2,
     'No free raw data disk found at ping on. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved ping på. Nåværende disk beholdes.'),
    (835, 2, 2,
     'No free raw data disk found at logging off. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved logging av. Nåværende disk beholdes.'),
    (836, 2, 2,
     'No free raw data disk found at logging on. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved logging på. Nåværende disk beholdes.'),
    (837, 2, 2,
     'No free raw data disk found at the line change. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved linjeskift. Nåværende disk beholdes.'),
    (838, 2, 2,
     'No free raw data disk found at the line change while pinging. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved linjeskift under pinging. Nåværende disk beholdes.'),
    (839, 2, 2,
     'No free raw data disk found at ping off. The current disk is kept.',
     'Fant ingen ledig rådatadisk ved ping av. Nåværende disk beholdes.'),

    -- Disk space. Folder, free gigabytes:
    (826, 2, 3,
     'Low disk space for raw data in %s: %.1f GB left.',
     'Lite diskplass for rådata i %s: %.1f GB igjen.'),
    (827, 2, 3,
     'Low disk space for grid data in %s: %.1f GB left.',
     'Lite diskplass for griddata i %s: %.1f GB igjen.'),
    (853, 3, 3,
     'Raw data disk full in %s: %.1f GB left. Logging stopped.',
     'Rådatadisken er full i %s: %.1f GB igjen. Loggingen er stoppet.'),
    (854, 3, 3,
     'Grid data disk full in %s: %.1f GB left. Logging stopped.',
     'Griddatadisken er full i %s: %.1f GB igjen. Loggingen er stoppet.'),
    -- Root, label, free and total gigabytes:
    (830, 2, 3,
     'Raw data disk %s (%s) is nearly full and no free raw data disk is available: %.1f GB free of %.1f GB.',
     'Rådatadisken %s (%s) er nesten full og ingen ledig rådatadisk finnes: %.1f GB ledig av %.1f GB.'),
    -- Root, label, state, full code, limit, free and total gigabytes:
    (831, 2, 2,
     'Invalid raw data disk report: root %s label %s state %d full code %d limit %.1f GB free %.1f GB total %.1f GB.',
     'Ugyldig rapport om rådatadisk: rot %s navn %s tilstand %d fullkode %d grense %.1f GB ledig %.1f GB totalt %.1f GB.'),
    -- Root and label:
    (832, 2, 3,
     'No free raw data disk to replace %s (%s).',
     'Ingen ledig rådatadisk kan erstatte %s (%s).'),
    (833, 1, 2,
     'Raw data disk %s (%s) will be replaced at the next ping or line change.',
     'Rådatadisken %s (%s) byttes ved neste ping eller linjeskift.'),
    (840, 2, 3,
     'No other disk is free to replace raw data disk %s (%s).',
     'Ingen annen disk er ledig til å erstatte rådatadisken %s (%s).'),
    -- The new raw data disk:
    (841, 1, 1,
     'Raw data logging moved to disk %s.',
     'Rådatalogging er flyttet til disk %s.'),
    -- The reason the report was rejected:
    (845, 2, 2,
     'Raw data disk report rejected: %s',
     'Rapport om rådatadisk avvist: %s');

INSERT INTO messages(number, lang, type, typeLogging, mess)
    SELECT number, 3, type, typeLogging, mess3 FROM demo_message;
INSERT INTO messages(number, lang, type, typeLogging, mess)
    WITH RECURSIVE latin1(number, k, text) AS (
        SELECT number, 0, mess1 FROM demo_message
        UNION ALL
        SELECT latin1.number, latin1.k + 1, replace(latin1.text, l.utf8, l.byte)
          FROM latin1 JOIN demo_latin1 l ON l.k = latin1.k + 1)
    SELECT d.number, 1, d.type, d.typeLogging, latin1.text
      FROM demo_message d JOIN latin1 ON latin1.number = d.number
     WHERE latin1.k = (SELECT max(k) FROM demo_latin1);

DROP TABLE demo_message;
DROP TABLE demo_latin1;

COMMIT;
