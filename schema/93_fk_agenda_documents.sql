-- Salvora schema: foreign keys from the appointment book's and the documents'
-- tables (30_agenda.sql, 40_documents.sql) to any table. Runs after the core
-- and patient tables (10_core.sql, 20_patients.sql) and their seed rows exist.
-- Declared only where every write path of the program keeps the reference valid.
-- Every referenced column must be its table's primary key.
-- Deliberately NOT declared, since some write of the program stores a code
-- there that names no row (a temporary or "none" code, or the code of a row
-- deleted since), which a key would refuse:
--   AGENDA.COD_USUARIO, AGENDA_EXAMES.COD_AGENDA, AGENDA_EXAMES.COD_EXAME,
--   OPCOES_AGENDA_EXAMES.COD_OPCAO_AGENDA, OPCOES_AGENDA_EXAMES.COD_EXAME,
--   OBS.COD_MEDICO, PAGINAS.COD_USUARIO, RECIBOS.COD_MEDICO, RECIBOS.COD_AGENDA.

-- Situation: only 0 or a key of the situation lookup is written, and no form
-- writes or deletes situations.
ALTER TABLE AGENDA ADD CONSTRAINT FK_AGENDA_SITUACOES
  FOREIGN KEY (COD_SITUACAO) REFERENCES AGENDA_SITUACOES (COD_SITUACAO);

-- Payment form: only -1 (seed) or a key of the lookup; no form writes the table.
ALTER TABLE AGENDA ADD CONSTRAINT FK_AGENDA_FORMAS_PAGAMENTO
  FOREIGN KEY (COD_FORMA_PAGAMENTO) REFERENCES FORMAS_PAGAMENTO (COD_FORMA_PAGAMENTO);

-- Health plan: -1 (seed) or a plan found or created and committed before the
-- appointment is written; deleting a plan used by an appointment is refused
-- by, and its merge tool moves the appointments before deleting.
ALTER TABLE AGENDA ADD CONSTRAINT FK_AGENDA_CONVENIOS
  FOREIGN KEY (COD_CONVENIO) REFERENCES CONVENIOS (COD_CONVENIO);

-- Patient: 0, -2, -3 (seed rows) or a patient found or registered and
-- committed before the appointment is written; deleting a patient first turns
-- its appointments into free slots. The user delete cascade of
-- (left to the schema there) is refused when a deleted doctor's
-- patient still has an appointment with another doctor.
ALTER TABLE AGENDA ADD CONSTRAINT FK_AGENDA_PACIENTES
  FOREIGN KEY (COD_PACIENTE) REFERENCES PACIENTES (COD);

-- Doctor: the agenda's doctor (an existing user); the user delete cascade of
-- deletes the doctor's AGENDA rows before the user row.
ALTER TABLE AGENDA ADD CONSTRAINT FK_AGENDA_MEDICO
  FOREIGN KEY (COD_MEDICO) REFERENCES USUARIOS (COD_USUARIO);

-- Template rows: the doctor being edited, or -1 (seed user) while a new user
-- is inserted; the user delete cascade deletes them before the user row.
ALTER TABLE OPCOES_AGENDA ADD CONSTRAINT FK_OPCOES_AGENDA_MEDICO
  FOREIGN KEY (COD_MEDICO) REFERENCES USUARIOS (COD_USUARIO);

-- Print-model objects: the model row is written (and committed) before its
-- objects; deleting a model deletes its objects first.
ALTER TABLE OBEJETOS_MODELOS ADD CONSTRAINT FK_OBEJETOS_MODELOS_MODELOS
  FOREIGN KEY (COD_MODELO) REFERENCES MODELOS (COD_MODELO);
