function [info, table] = cfs_info_read (h, file, sections, channels)
  % Everything but the samples of open file h, as cfsinfo describes it.
  % sections: section numbers (from 1), or ':' for all; channels: the
  % file's channel numbers (from 0) or names, or ':' for all. A number or
  % name that the file does not have is an error. table: the chosen
  % channels' points, scales and offsets in the chosen sections, as
  % matrices (see cfs_read_sections).
  [nch, nfv, ndv, nsec] = tolvexan ('cfsGetFileInfo', h);
  [time, date, comment] = tolvexan ('cfsGetGenInfo', h);
  info.file = file;
  info.comment = comment;
  info.date = date;
  info.time = time;
  info.created = cfs_created (date, time);

  % File variable 0 is the writer's stamp; the file's own variables follow.
  info.writer = struct ('description', '', 'units', '', 'value', []);
  if (nfv > 0)
    [sz, type, units, desc] = tolvexan ('cfsGetVarDesc', h, 0, 0);
    info.writer = struct ('description', desc, 'units', units, ...
                          'value', cfs_var_value (h, 0, 0, 0, type, sz));
  end

  % Every channel's description is read, since names choose channels too.
  f = cell (7, nch);
  for c = 1:nch
    [f{:, c}] = tolvexan ('cfsGetFileChan', h, c - 1);
  end
  pick = cfs_pick (channels, f(1, :), nch, 'channel', file);
  f = f(:, pick);
  classes = repmat ({''}, 1, numel (pick));
  for k = 1:numel (pick)
    t = cfs_types (f{4, k});
    if (~ isempty (t))
      classes{k} = t.class;
    end
  end
  info.channels = struct ('number', num2cell (pick - 1), 'name', f(1, :), ...
                          'yUnits', f(2, :), 'xUnits', f(3, :), ...
                          'dataType', f(4, :), 'className', classes, ...
                          'dataKind', f(5, :), 'spacing', f(6, :), 'other', f(7, :));

  fv = cell (5, max (nfv - 1, 0));
  for v = 1:nfv - 1
    [sz, type, units, desc] = tolvexan ('cfsGetVarDesc', h, v, 0);
    fv(:, v) = {desc; units; type; sz; cfs_var_value(h, v, 0, 0, type, sz)};
  end
  info.fileVars = struct ('description', fv(1, :), 'units', fv(2, :), ...
                          'type', fv(3, :), 'size', fv(4, :), 'value', fv(5, :));

  sv = cell (4, ndv);
  for v = 1:ndv
    [sz, type, units, desc] = tolvexan ('cfsGetVarDesc', h, v - 1, 1);
    sv(:, v) = {desc; units; type; sz};
  end
  info.sectionVars = struct ('description', sv(1, :), 'units', sv(2, :), ...
                             'type', sv(3, :), 'size', sv(4, :));

  sections = cfs_pick (sections, {}, nsec, 'data section', file);
  [info.sections, table] = cfs_read_sections (h, sections, pick - 1, [sv{3, :}], [sv{4, :}]);
  cfs_check_record ('read', 'read', file);
end
