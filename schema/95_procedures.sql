-- Salvora schema: stored procedure GET_PROCEDIMENTOS_PERMITIDOS.
-- Runs after every table exists (it reads OPCOES_AGENDA, OPCOES_AGENDA_EXAMES
-- and EXAMES).
-- Pure ASCII file (see 30_agenda.sql).
--
-- Selectable procedure. Inputs: COD_MEDICO (doctor), DATA (moment of a slot).
-- Output: at most one row, one column PROCEDIMENTOS VARCHAR(1000): the exams
-- allowed for that doctor at that moment.
-- Source: the doctor's weekly template rows (OPCOES_AGENDA) of the weekday of
-- DATA (matched on TIPO: 1 Monday to 7 Sunday) whose range contains the time
-- of DATA, in minutes of the day, start and end inclusive (as the slot
-- generator), and that filter their exams (FILTRAR_EXAMES = "S").
-- No such row (the moment is unrestricted, outside the template, or an input
-- is NULL): no row, so the day list's left join shows NULL.
-- Otherwise one row: the distinct names of the exams listed for those rows
-- (OPCOES_AGENDA_EXAMES joined to EXAMES), in name order, joined by ", ";
-- empty when none is listed. Names that would make the text longer than 1000
-- characters are left out, the text then ending with "...".
SET TERM ^ ;

CREATE OR ALTER PROCEDURE GET_PROCEDIMENTOS_PERMITIDOS (
  COD_MEDICO INTEGER,
  DATA TIMESTAMP)
RETURNS (
  PROCEDIMENTOS VARCHAR(1000))
AS
  DECLARE VARIABLE V_TIPO INTEGER;
  DECLARE VARIABLE V_MINUTO INTEGER;
  DECLARE VARIABLE V_NOME TYPE OF COLUMN EXAMES.NOME;
  DECLARE VARIABLE V_TEXTO VARCHAR(8000);
BEGIN
  IF (COD_MEDICO IS NULL OR DATA IS NULL) THEN
    EXIT;

  V_TIPO = EXTRACT(WEEKDAY FROM DATA);
  IF (V_TIPO = 0) THEN
    V_TIPO = 7;
  V_MINUTO = EXTRACT(HOUR FROM DATA) * 60 + EXTRACT(MINUTE FROM DATA);

  IF (NOT EXISTS (SELECT 1
                  FROM OPCOES_AGENDA O
                  WHERE O.COD_MEDICO = :COD_MEDICO
                    AND O.TIPO = :V_TIPO
                    AND O.FILTRAR_EXAMES = 'S'
                    AND O.HORA_INICIAL * 60 + O.MIN_INICIAL <= :V_MINUTO
                    AND O.HORA_FINAL * 60 + O.MIN_FINAL >= :V_MINUTO)) THEN
    EXIT;

  PROCEDIMENTOS = '';
  FOR SELECT DISTINCT E.NOME
      FROM OPCOES_AGENDA O
      JOIN OPCOES_AGENDA_EXAMES OE ON OE.COD_OPCAO_AGENDA = O.COD
      JOIN EXAMES E ON E.COD_EXAME = OE.COD_EXAME
      WHERE O.COD_MEDICO = :COD_MEDICO
        AND O.TIPO = :V_TIPO
        AND O.FILTRAR_EXAMES = 'S'
        AND O.HORA_INICIAL * 60 + O.MIN_INICIAL <= :V_MINUTO
        AND O.HORA_FINAL * 60 + O.MIN_FINAL >= :V_MINUTO
        AND E.NOME IS NOT NULL
      ORDER BY E.NOME
      INTO :V_NOME
  DO
  BEGIN
    IF (PROCEDIMENTOS = '') THEN
      V_TEXTO = TRIM(V_NOME);
    ELSE
      V_TEXTO = PROCEDIMENTOS || ', ' || TRIM(V_NOME);
    IF (CHAR_LENGTH(V_TEXTO) > 1000) THEN
    BEGIN
      IF (PROCEDIMENTOS = '') THEN
        PROCEDIMENTOS = SUBSTRING(V_TEXTO FROM 1 FOR 997) || '...';
      ELSE IF (CHAR_LENGTH(PROCEDIMENTOS) <= 995) THEN
        PROCEDIMENTOS = PROCEDIMENTOS || ', ...';
      ELSE
        PROCEDIMENTOS = SUBSTRING(PROCEDIMENTOS FROM 1 FOR 997) || '...';
      LEAVE;
    END
    PROCEDIMENTOS = V_TEXTO;
  END

  SUSPEND;
END^

SET TERM ; ^
