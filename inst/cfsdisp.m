function varargout = cfsdisp (varargin)
  % CFSDISP  Show a summary of a CFS data file in the command window.
  %
  %   cfsdisp(file)
  %   cfsdisp(info)
  %
  %   Prints the file's comment, creation stamp and writer, its channels
  %   (number, name, data type, units, kind, spacing), its file variables
  %   with their values, its section variables, and for each data section
  %   its flags, size, points per channel and section variable values.
  %   info is what cfsinfo or cfsread returns; a file is read with cfsinfo.
  %
  %   Example:
  %     cfsdisp('recording.cfs')
  %
  %   See also CFSINFO, CFSREAD.
  if (nargin ~= 1 || nargout > 0)
    error ('tolvexan:badArgument', 'usage: cfsdisp (file) or cfsdisp (info)');
  end
  source = varargin{1};
  if (ischar (source))
    info = cfsinfo (source);
  elseif (isstruct (source) && isscalar (source) ...
          && all (isfield (source, {'file', 'comment', 'date', 'time', 'writer', 'channels', ...
                                    'fileVars', 'sectionVars', 'sections'})))
    info = source;
    % A changed copy is refused with the field that is not what cfsinfo
    % gives, rather than failing halfway through the print.
    fn = 'cfsdisp';
    cfs_kinds_checked (info, 'info', {'file', 'comment', 'date', 'time', 'writer'}, ...
                       {'text', 'text', 'text', 'text', 'struct'}, fn);
    if (~ isscalar (info.writer))
      error ('tolvexan:badArgument', 'cfsdisp: info.writer must be one struct, not %d', numel (info.writer));
    end
    cfs_kinds_checked (info.writer, 'info.writer', {'description', 'units', 'value'}, ...
                       {'text', 'text', 'value'}, fn);
    cfs_kinds_checked (info.channels, 'info.channels', {'number', 'name', 'className', 'yUnits', ...
                       'xUnits', 'dataKind', 'spacing', 'other'}, {'number', 'text', 'text', ...
                       'text', 'text', 'number', 'number', 'number'}, fn);
    cfs_kinds_checked (info.fileVars, 'info.fileVars', {'description', 'units', 'type', 'value'}, ...
                       {'text', 'text', 'number', 'value'}, fn);
    cfs_kinds_checked (info.sectionVars, 'info.sectionVars', {'description', 'units', 'type'}, ...
                       {'text', 'text', 'number'}, fn);
    cfs_kinds_checked (info.sections, 'info.sections', {'number', 'flags', 'bytes', 'vars', 'channels'}, ...
                       {'number', 'number', 'number', 'cell', 'struct'}, fn);
    for s = 1:min (numel (info.sections), 50)
      sec = info.sections(s);
      cfs_kinds_checked (sec.channels, sprintf ('info.sections(%d).channels', s), {'points'}, {'number'}, fn);
      cfs_kinds_checked (struct ('value', sec.vars), sprintf ('info.sections(%d).vars', s), {'value'}, ...
                         {'value'}, fn);
    end
  else
    error ('tolvexan:badArgument', 'cfsdisp: give a file name or what cfsinfo returns');
  end
  fprintf ('Source:    %s\n', info.file);
  fprintf ('Comment:   %s\n', info.comment);
  fprintf ('Created:   %s %s, by %s (%s %s)\n', info.date, info.time, info.writer.description, ...
           info.writer.units, cfs_value_text (info.writer.value));

  fprintf ('Channels (%d):\n', numel (info.channels));
  for c = info.channels
    fprintf ('    %3d  %-20s  %-6s  %-8s against %-8s  kind %d, spacing %d, other %d\n', ...
             c.number, c.name, c.className, c.yUnits, c.xUnits, c.dataKind, c.spacing, c.other);
  end
  fprintf ('File variables (%d):\n', numel (info.fileVars));
  for v = 1:numel (info.fileVars)
    p = info.fileVars(v);
    fprintf ('    %3d  %-20s  %-8s  type %d  = %s\n', v, p.description, p.units, p.type, ...
             cfs_value_text (p.value));
  end
  fprintf ('Section variables (%d):\n', numel (info.sectionVars));
  for v = 1:numel (info.sectionVars)
    p = info.sectionVars(v);
    fprintf ('    %3d  %-20s  %-8s  type %d\n', v - 1, p.description, p.units, p.type);
  end

  ns = numel (info.sections);
  fprintf ('Data sections (%d):\n', ns);
  shown = min (ns, 50);
  for s = info.sections(1:shown)
    vars = cellfun (@cfs_value_text, s.vars, 'UniformOutput', false);
    fprintf ('    %3d  flags 0x%04x  %10d bytes  points %s', s.number, s.flags, s.bytes, ...
             mat2str ([s.channels.points]));
    if (~ isempty (vars))
      fprintf ('  vars %s', strjoin (vars, ', '));
    end
    fprintf ('\n');
  end
  if (shown < ns)
    fprintf ('    ... and %d more\n', ns - shown);
  end
end
