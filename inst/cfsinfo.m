function [info, varargout] = cfsinfo (varargin)
  % CFSINFO  Everything in a CFS data file but its samples.
  %
  %   info = cfsinfo(file)
  %
  %   Returns a struct with these fields:
  %     file, comment, date, time   as stored (date DD/MM/YY, time HH:MM:SS)
  %     created      the creation date and time as a datenum
  %     writer       the writer's stamp: description, units, value
  %     channels(k)  number (the file's own, from 0), name, yUnits, xUnits,
  %                  dataType (the code, 2 to 6), className ('int16',
  %                  'uint16', 'int32', 'single', 'double'), dataKind,
  %                  spacing (bytes between elements), other
  %     fileVars(k)  description, units, type (code 2 to 7), size, value
  %     sectionVars(k)  description, units, type, size
  %     sections(s)  number (from 1), flags (the flag word), flagNumbers
  %                  (the numbers, 0 to 15, of the flags set), bytes,
  %                  vars (a cell: one value per section variable), and
  %                  channels(k): points, yScale, yOffset, xScale,
  %                  xOffset, startOffset (bytes into the section)
  %
  %   Struct arrays are indexed from 1 and each entry carries its own
  %   number: channel 0 is info.channels(1). File variable 0 is the
  %   writer's stamp (info.writer); fileVars(k) is file variable k.
  %   Stored values of channel k in section s become physical values as
  %   stored * yScale + yOffset, at x = xOffset + i * xScale (i from 0).
  %
  %   Errors have identifiers tolvexan:...: tolvexan:open for a file that
  %   is missing, not of this library or damaged, tolvexan:read for a
  %   refusal while reading.
  %
  %   Example:
  %     info = cfsinfo('recording.cfs');
  %     fprintf('%d channels, %d sections\n', numel(info.channels), numel(info.sections));
  %     info.channels(1).name
  %
  %   See also CFSREAD, CFSDISP, CFSWRITE.
  if (nargin ~= 1 || nargout > 1)
    error ('tolvexan:badArgument', 'usage: info = cfsinfo (file)');
  end
  file = varargin{1};
  h = cfs_open (file, 0);
  closer = onCleanup (@() cfs_close (h));
  info = cfs_info_read (h, file, ':', ':');
end
