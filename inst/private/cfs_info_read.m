function [info, table, fields] = cfs_info_read (h, file, sections, channels)
  % Everything but the samples of open file h, as cfsinfo describes it.
  % sections: section numbers (from 1), or ':' for all; channels: the
  % file's channel numbers (from 0) or names, or ':' for all. A number or
  % name that the file does not have is an error. table: the chosen
  % channels' points, scales and offsets in the chosen sections, as
  % matrices (a row per channel, a column per section): points, yScale,
  % yOffset, xScale, xOffset; number, the chosen sections' numbers; and
  % kinds and which, the sections that describe the channels alike (see
  % cfs_native's 'sections'). The native helper reads the file's
  % description in one call and the chosen sections in another. With a
  % third output, info.sections is left empty and fields holds the names
  % and values that make it, struct (fields{:}), for a caller that adds
  % fields of its own.
  try
    [counts, described, fileChans] = cfs_native ('describe', file, h);
  catch err
    cfs_native_error (err);
  end
  info.file = file;
  info.comment = described.comment;
  info.date = described.date;
  info.time = described.time;
  info.created = cfs_created (described.date, described.time);
  % File variable 0 is the writer's stamp; fileVars are the file's own.
  info.writer = described.writer;

  % Every channel's description is read, since names choose channels too.
  if (ischar (channels) && strcmp (channels, ':'))
    pick = 1:counts(1);
  else
    pick = cfs_pick (channels, {fileChans.name}, counts(1), 'channel', file);
  end
  info.channels = fileChans(pick);
  % The class of each channel's stored values, '' for a code that is not
  % a sample type.
  persistent codes classes;
  if (isempty (codes))
    types = cfs_types ();
    codes = [types.code];
    classes = {types.class};
  end
  for k = 1:numel (pick)
    at = find (codes == info.channels(k).dataType, 1);
    if (~ isempty (at))
      info.channels(k).className = classes{at};
    end
  end
  info.fileVars = described.fileVars;
  sv = described.sectionVars;
  info.sectionVars = sv;

  if (~ (isa (sections, 'double') && isscalar (sections) && isreal (sections) && ~ issparse (sections) ...
         && sections >= 1 && sections <= counts(4) && sections == fix (sections)))
    sections = cfs_pick (sections, {}, counts(4), 'data section', file);
  end
  try
    [flags, bytes, values, table, code] = cfs_native ('sections', file, h, sections, pick - 1, ...
                                                      [sv.type], [sv.size]);
  catch err
    cfs_native_error (err);
  end
  if (code < 0)
    cfs_fail ('read', 'read', file, code);
  end
  % The structs are made from the matrices all at once.
  ns = numel (sections);
  nk = numel (pick);
  if (ns == 1 && nk == 1)
    % One channel of one section, the common small read: its structs as
    % the general path below makes them, without its steps.
    vars = {values(:, 1)'};
    chan = {struct('points', table.points, 'yScale', table.yScale, 'yOffset', table.yOffset, ...
                   'xScale', table.xScale, 'xOffset', table.xOffset, ...
                   'startOffset', table.startOffset)};
    lists = {find(bitand (flags, 2 .^ (0:15))) - 1};
    which = 1;
    flagCells = num2cell (flags);
    byteCells = num2cell (bytes);
  else
    vars = cfs_by_section (values);
    % The channels' structs once for each kind of section, which the native
    % helper found (sections that describe the chosen channels alike), and
    % shared by the sections of that kind: in most files one kind, or a few.
    kinds = table.kinds;
    grid = struct ('points', num2cell (table.points(:, kinds)), ...
                   'yScale', num2cell (table.yScale(:, kinds)), ...
                   'yOffset', num2cell (table.yOffset(:, kinds)), ...
                   'xScale', num2cell (table.xScale(:, kinds)), ...
                   'xOffset', num2cell (table.xOffset(:, kinds)), ...
                   'startOffset', num2cell (table.startOffset(:, kinds)));
    if (nk > 0 && ns > 0)
      made = cfs_by_section (reshape (grid, nk, numel (kinds)));
      chan = made(table.which);
    else
      chan = repmat ({reshape(grid(1:0), 1, 0)}, 1, ns);
    end
    % Flag numbers once for each different flag word.
    if (ns == 1)
      words = flags;
      which = 1;
    else
      [words, which] = cfs_distinct_rows (flags(:));
    end
    lists = cell (1, numel (words));
    for i = 1:numel (words)
      lists{i} = find (bitand (words(i), 2 .^ (0:15))) - 1;
    end
    flagCells = cfs_each (flags);
    byteCells = cfs_each (bytes);
  end
  table.number = sections;
  fields = {'number', num2cell(sections), 'flags', flagCells, ...
            'flagNumbers', reshape(lists(which), 1, ns), 'bytes', byteCells, ...
            'vars', vars, 'channels', chan};
  if (nargout < 3)
    info.sections = struct (fields{:});
  else
    info.sections = [];
  end
  cfs_check_record ('read', 'read', file);
end
